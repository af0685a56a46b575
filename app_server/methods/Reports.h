#pragma once

namespace tarnwick::server {

class Registry;

// One client's reports: visits, supplements, courses, days, use counts,
// time-card uses, the control log and the monthly settlement
// (docs/server-methods.md, "Reports").
void RegisterReportsMethods(Registry& registry);

}  // namespace tarnwick::server
