#pragma once

namespace tarnwick::server {

class Registry;

// Registers the handler of every TClientRule method this server implements,
// one area after another. A method left out answers "not implemented".
void RegisterAllMethods(Registry& registry);

}  // namespace tarnwick::server
