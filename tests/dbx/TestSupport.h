#pragma once

#include <memory>
#include <string>

#include "dbx/Errors.h"
#include "dbx/SqlConnection.h"
#include "dbx/Transport.h"

namespace tarnwick::testing {

// The real TCP transport, except that its nth WriteFrame (from 1) fails as
// a dead peer would make it fail, without sending anything.
class WriteFailsAt final : public Transport {
 public:
  explicit WriteFailsAt(int nth) : nth_(nth), inner_(NewTcpTransport()) {}
  void Connect(const std::string& host, uint16_t port) override { inner_->Connect(host, port); }
  void WriteFrame(std::string_view frame) override {
    if (++writes_ == nth_) throw ETransportError("Broken pipe");
    inner_->WriteFrame(frame);
  }
  std::string ReadFrame(uint32_t max_frame_size) override {
    return inner_->ReadFrame(max_frame_size);
  }
  void Close() noexcept override { inner_->Close(); }

 private:
  int nth_;
  int writes_ = 0;
  std::unique_ptr<Transport> inner_;
};

// The eight entries the console's window defines, then the host and port
// of a server on this machine.
inline TStringList ConsoleParams(uint16_t port) {
  TStringList params{
      "DriverUnit=Data.DBXDataSnap",
      "CommunicationProtocol=tcp/ip",
      "DatasnapContext=datasnap/",
      "DriverAssemblyLoader=Tarnwick.Data.DriverLoader, Tarnwick.Data, Version=22.0.0.0, "
      "Culture=neutral",
      "DriverName=DataSnap",
      "HostName=192.0.2.1",
      "port=777",
      "Filters={}",
  };
  params.SetValues("HostName", "127.0.0.1");
  params.SetValues("port", std::to_string(port));
  return params;
}

}  // namespace tarnwick::testing
