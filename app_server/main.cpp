// tarnwick-server: serves TClientRule over the session protocol, and runs
// the administration commands of its database.
#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_server/StorageBackend.h"
#include "app_server/admin/Admin.h"
#include "app_server/methods/AllMethods.h"
#include "app_server/net/Server.h"
#include "app_server/storage/Storage.h"

namespace {

using tarnwick::server::ServerOptions;

// Written to stderr after every usage error and for an explicit help request.
constexpr char kUsage[] =
    "usage: tarnwick-server serve --db PATH [--listen ADDR] [--port N] [--threads N]"
    " [--max-frame BYTES]\n"
    "       tarnwick-server user add|remove|passwd NAME --db PATH [--generate]\n"
    "       tarnwick-server seed-demo --db PATH [--clients N] [--seed S]\n";

// Marks a bad command line: main prints the usage text and exits 2 for it, but exits 1 for every
// other exception.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// from_chars must consume the whole text, so "12x" fails on the end check; a sign on an unsigned
// type, or a value past T's range, fails on ec. Example: "--threads 0" parses, but 0 is below min
// 1, so it is refused.
template <typename T>
T ParseNumber(const std::string& option, const std::string& text, T min, T max) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    throw UsageError(option + " expects a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max) + ", not \"" + text + "\"");
  }
  return value;
}

// The database path together with the network settings taken from the serve options.
struct ServeArgs {
  std::string db;
  ServerOptions server;
};

// args[0] is "serve", so scanning starts at 1. Each option takes exactly one following value, and
// a repeated option keeps its last value.
ServeArgs ParseServe(const std::vector<std::string>& args) {
  ServeArgs parsed;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
    const std::string& value = args[++i];
    if (option == "--db") {
      parsed.db = value;
    } else if (option == "--listen") {
      parsed.server.listen_address = value;
    } else if (option == "--port") {
      parsed.server.port = ParseNumber<uint16_t>(option, value, 0, 65535);
    } else if (option == "--threads") {
      parsed.server.threads = ParseNumber<unsigned>(option, value, 1, 256);
    } else if (option == "--max-frame") {
      // Frames smaller than 1024 bytes are refused at parse time.
      parsed.server.max_frame_size =
          ParseNumber<uint32_t>(option, value, 1024, std::numeric_limits<uint32_t>::max());
    } else {
      throw UsageError("unknown option " + option);
    }
  }
  // Only --db is required; the other settings keep the defaults ServerOptions starts with.
  if (parsed.db.empty()) throw UsageError("serve needs --db PATH");
  return parsed;
}

int Serve(const std::vector<std::string>& args) {
  const ServeArgs parsed = ParseServe(args);
  // Declared before the server, so storage and backend are destroyed after it and outlive every
  // request it handles.
  tarnwick::server::Storage storage(parsed.db);
  tarnwick::server::StorageBackend backend(storage);
  tarnwick::server::Registry registry;
  tarnwick::server::RegisterAllMethods(registry);

  // Signals are taken on this thread, so the server's threads never see one.
  asio::io_context signals_io;
  asio::signal_set signals(signals_io, SIGINT, SIGTERM);

  tarnwick::server::Server server(parsed.server, registry, backend);
  server.Start();
  std::printf("listening on %s:%u\n", server.Address().c_str(), unsigned{server.Port()});
  // Flushed so that a process reading this line through a pipe gets it at once, even when stdout
  // is fully buffered.
  std::fflush(stdout);

  // The wait is the io_context's only work, so run() returns after the first SIGINT or SIGTERM;
  // the empty handler just ends that wait.
  signals.async_wait([](std::error_code, int) {});
  signals_io.run();
  std::cerr << "stopping\n";
  server.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "help") {
    std::cerr << kUsage;
    // With no arguments at all, exit 2 as for a usage error; an explicit help request exits 0.
    return args.empty() ? 2 : 0;
  }
  try {
    // serve is matched first; any other name goes to the admin commands, and an unknown name is
    // reported as a usage error.
    if (args[0] == "serve") return Serve(args);
    if (tarnwick::server::IsAdminCommand(args[0])) return tarnwick::server::RunAdminCommand(args);
    throw UsageError("unknown command \"" + args[0] + "\"");
  } catch (const UsageError& e) {
    std::cerr << "tarnwick-server: " << e.what() << "\n" << kUsage;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "tarnwick-server: " << e.what() << "\n";
    return 1;
  }
}
