#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "app_server/storage/Users.h"

namespace tarnwick::server {

// True for the subcommands RunAdminCommand handles ("user", "seed-demo").
bool IsAdminCommand(std::string_view subcommand);

struct AdminContext {
  std::istream& in;   // passwords, one line each
  std::ostream& out;  // results; a generated password, once
  std::ostream& err;  // errors and usage
  PasswordHashing cost = PasswordHashing::Interactive();
};

// Runs one administration command; args start at the subcommand:
//   user add NAME --db PATH [--generate]
//   user remove NAME --db PATH
//   user passwd NAME --db PATH [--generate]
//   seed-demo --db PATH [--clients N] [--seed S]
// A password is read as one line from ctx.in, or with --generate made of 16
// hexadecimal digits and printed once to ctx.out; never taken from args.
// Returns the process exit status: 0 done, 1 refused or failed (the reason
// on ctx.err), 2 bad usage. Throws nothing.
int RunAdminCommand(const std::vector<std::string>& args, AdminContext& ctx);

// The same on the process's standard streams with interactive hashing.
int RunAdminCommand(const std::vector<std::string>& args);

}  // namespace tarnwick::server
