/*
 * Command-line administration of users and demo data. RunAdminCommand checks the subcommand and
 * hands the arguments to RunUser or RunSeedDemo. Each of these parses options with Parse, opens
 * the database with a single connection and reports on ctx.err. A password comes from ReadPassword
 * (one line of ctx.in) or GeneratePassword. A UsageError becomes exit status 2 with the usage
 * text, and any other exception becomes status 1.
 */
#include "app_server/admin/Admin.h"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "app_server/admin/DemoSeed.h"
#include "app_server/storage/Storage.h"

namespace tarnwick::server {
namespace {

constexpr std::string_view kUsage =
    "usage:\n"
    "  tarnwick-server user add NAME --db PATH [--generate]\n"
    "  tarnwick-server user remove NAME --db PATH\n"
    "  tarnwick-server user passwd NAME --db PATH [--generate]\n"
    "  tarnwick-server seed-demo --db PATH [--clients N] [--seed S]\n"
    "The password is read as one line from standard input; with --generate a\n"
    "random one of 16 hexadecimal digits is made and printed once to standard\n"
    "output. Messages go to standard error.\n";

// A separate type so RunAdminCommand can tell bad usage (status 2) apart from refusals and
// failures (status 1).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An unset optional means the option was not given; positional holds every argument that does not
// start with "--", in order.
struct Options {
  std::vector<std::string> positional;
  std::optional<std::string> db;
  std::optional<std::string> clients;
  std::optional<std::string> seed;
  bool generate = false;
};

// Options may come before or after the positionals, and a repeated option keeps its last value.
// The value lambda takes the next argument whatever it is, so "--db --generate" sets db to
// "--generate". Every command requires a non-empty --db.
Options Parse(const std::vector<std::string>& args, size_t first) {
  Options o;
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::optional<std::string>& into) {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      into = args[++i];
    };
    if (a == "--db") {
      value(o.db);
    } else if (a == "--clients") {
      value(o.clients);
    } else if (a == "--seed") {
      value(o.seed);
    } else if (a == "--generate") {
      o.generate = true;
    } else if (a.starts_with("--")) {
      throw UsageError("unknown option " + a);
    } else {
      o.positional.push_back(a);
    }
  }
  if (!o.db || o.db->empty()) throw UsageError("--db PATH is required");
  return o;
}

// The whole text must be a number. "12x" fails because end stops short, and an out-of-range value
// fails through ec. from_chars accepts no '+' or spaces, and rejects "-1" for uint64_t, but "-5"
// parses for int and is left to SeedDemo to refuse.
template <typename T>
T ParseNumber(const std::string& text, std::string_view option) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) {
    throw UsageError(std::string(option) + " wants a whole number, not \"" + text + "\"");
  }
  return value;
}

// Eight random bytes become sixteen hex digits; hex has room for those plus the terminating NUL
// that sodium_bin2hex writes.
std::string GeneratePassword() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
  unsigned char bytes[8];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  sodium_memzero(bytes, sizeof bytes);
  return hex;
}

// Turns terminal echo off while a password is typed on a terminal.
class EchoOff {
 public:
  // Echo is changed only when asked and the current settings could be read. restore_ is set only
  // if the quiet settings were applied, so the destructor never writes back settings it never
  // read. TCSAFLUSH discards input typed but not yet read.
  explicit EchoOff(bool active) {
    if (active && tcgetattr(STDIN_FILENO, &saved_) == 0) {
      termios quiet = saved_;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      restore_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
  }
  ~EchoOff() {
    if (restore_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }

 private:
  termios saved_{};
  bool restore_ = false;
};

// The prompt and echo suppression apply only when ctx.in is std::cin and stdin is a terminal, so
// other streams are read silently. The inner scope restores echo before the newline is printed,
// and also when getline fails and throws.
std::string ReadPassword(AdminContext& ctx) {
  const bool terminal = &ctx.in == &std::cin && isatty(STDIN_FILENO) == 1;
  if (terminal) ctx.err << "Password: " << std::flush;
  std::string line;
  {
    EchoOff echo_off(terminal);
    if (!std::getline(ctx.in, line)) {
      throw std::runtime_error("no password on standard input (or use --generate)");
    }
  }
  if (terminal) ctx.err << '\n';
  // Drops a trailing carriage return so CRLF input gives the same password as LF input; only the
  // first line is ever read.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) throw std::runtime_error("the password read from standard input is empty");
  return line;
}

// Order of checks: argument count, options, exactly one NAME, a known action, flag fit, then for
// remove and passwd an existing database file. Only after those is Storage opened. Because Parse
// runs before the action check, a bad option is reported ahead of an unknown action.
int RunUser(const std::vector<std::string>& args, AdminContext& ctx) {
  if (args.size() < 2) throw UsageError("user needs add, remove or passwd");
  const std::string& action = args[1];
  Options o = Parse(args, 2);
  if (o.positional.size() != 1) throw UsageError("user " + action + " needs exactly one NAME");
  const std::string& name = o.positional[0];
  if (action != "add" && action != "remove" && action != "passwd") {
    throw UsageError("unknown user action \"" + action + "\"");
  }
  if (action == "remove" && o.generate) throw UsageError("user remove takes no --generate");
  // Only add may name a path that does not exist yet; remove and passwd refuse a missing file
  // before Storage is opened.
  if (action != "add" && !std::filesystem::exists(*o.db)) {
    throw std::runtime_error("no database at \"" + *o.db + "\"");
  }

  Storage storage(*o.db, StorageOptions{.max_connections = 1});
  Storage::Lease db = storage.Acquire();
  if (action == "remove") {
    RemoveUser(*db, name);
    ctx.err << "user \"" << name << "\" removed\n";
    return 0;
  }
  // Refuse before asking for a password that would be thrown away.
  if (action == "add" && UserExists(*db, name)) {
    throw UserError("user \"" + name + "\" already exists");
  }
  if (action == "passwd" && !UserExists(*db, name)) throw UserError("no user \"" + name + "\"");
  std::string password = o.generate ? GeneratePassword() : ReadPassword(ctx);
  if (action == "add") {
    AddUser(*db, name, password, ctx.cost);
    ctx.err << "user \"" << name << "\" added\n";
  } else {
    SetPassword(*db, name, password, ctx.cost);
    ctx.err << "password of user \"" << name << "\" changed\n";
  }
  // A generated password is printed only after AddUser or SetPassword returned; if either throws,
  // it is never shown.
  if (o.generate) ctx.out << password << '\n' << std::flush;
  sodium_memzero(password.data(), password.size());
  return 0;
}

// Takes no positional arguments and no --generate. --clients and --seed override the
// DemoSeedOptions defaults only when given, and range checks are left to SeedDemo, whose
// DemoSeedError leads to status 1.
int RunSeedDemo(const std::vector<std::string>& args, AdminContext& ctx) {
  Options o = Parse(args, 1);
  if (!o.positional.empty()) throw UsageError("seed-demo takes no " + o.positional[0]);
  if (o.generate) throw UsageError("seed-demo takes no --generate");
  DemoSeedOptions seed;
  if (o.clients) seed.clients = ParseNumber<int>(*o.clients, "--clients");
  if (o.seed) seed.seed = ParseNumber<uint64_t>(*o.seed, "--seed");
  Storage storage(*o.db, StorageOptions{.max_connections = 1});
  Storage::Lease db = storage.Acquire();
  DemoSeedResult result = SeedDemo(*db, seed);
  ctx.err << "seeded " << result.shops << " shops and " << result.clients << " clients into \""
          << *o.db << "\"\n";
  return 0;
}

}  // namespace

bool IsAdminCommand(std::string_view subcommand) {
  return subcommand == "user" || subcommand == "seed-demo";
}

// UsageError derives from std::runtime_error, so its handler must come before the std::exception
// one, or bad usage would report status 1 without the usage text.
int RunAdminCommand(const std::vector<std::string>& args, AdminContext& ctx) {
  try {
    if (args.empty() || !IsAdminCommand(args[0])) throw UsageError("unknown command");
    return args[0] == "user" ? RunUser(args, ctx) : RunSeedDemo(args, ctx);
  } catch (const UsageError& e) {
    ctx.err << "tarnwick-server: " << e.what() << '\n' << kUsage;
    return 2;
  } catch (const std::exception& e) {
    ctx.err << "tarnwick-server: " << e.what() << '\n';
    return 1;
  }
}

// ctx.cost keeps its AdminContext default, PasswordHashing::Interactive().
int RunAdminCommand(const std::vector<std::string>& args) {
  AdminContext ctx{std::cin, std::cout, std::cerr};
  return RunAdminCommand(args, ctx);
}

}  // namespace tarnwick::server
