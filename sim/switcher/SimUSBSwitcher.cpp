#include "SimUSBSwitcher.h"

#include "InitialState.h"

namespace sim {

SimUSBSwitcher::SimUSBSwitcher(Topology topology, bool sendInitialState)
    : topology_(std::move(topology)), sendInitialState_(sendInitialState), switcherState_(topology_) {}

SimUSBSwitcher::~SimUSBSwitcher() = default;

Bytes SimUSBSwitcher::InitialStateStream() const {
  Bytes out;
  for (const Bytes& a : switcherState_.Dump()) out.insert(out.end(), a.begin(), a.end());
  return out;
}

void SimUSBSwitcher::SetSplitPoints(std::vector<size_t> offsets) {
  std::lock_guard<std::mutex> lock(mu_);
  splits_ = std::move(offsets);
}

void SimUSBSwitcher::SetRefuseOpen(bool refuse) {
  std::lock_guard<std::mutex> lock(mu_);
  refuseOpen_ = refuse;
}

void SimUSBSwitcher::DeliverLocked(const Bytes& bytes) {
  // Cut at every split point that falls inside these bytes; each piece is one read.
  size_t at = 0;
  for (size_t cut : splits_) {
    if (cut <= sentOffset_ + at || cut >= sentOffset_ + bytes.size()) continue;
    const size_t end = cut - sentOffset_;
    tunnel_->deliver(kStreamId, std::string(bytes.begin() + at, bytes.begin() + end));
    at = end;
  }
  tunnel_->deliver(kStreamId, std::string(bytes.begin() + at, bytes.end()));
  sentOffset_ += bytes.size();
}

bool SimUSBSwitcher::SendBytes(const Bytes& bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!tunnel_) return false;
  DeliverLocked(bytes);
  return true;
}

bool SimUSBSwitcher::SendAtom(const Bytes& atom) {
  switcherState_.Record(atom);
  return SendBytes(atom);
}

void SimUSBSwitcher::CloseStream() {
  std::lock_guard<std::mutex> lock(mu_);
  if (tunnel_) tunnel_->closeFromDevice(kStreamId);
}

void SimUSBSwitcher::SetHandler(uint32_t code, Handler h) {
  std::lock_guard<std::mutex> lock(mu_);
  handlers_[code] = std::move(h);
}

std::vector<Bytes> SimUSBSwitcher::atoms() const {
  std::lock_guard<std::mutex> lock(mu_);
  return atoms_;
}

size_t SimUSBSwitcher::atomCount(uint32_t code) const {
  std::lock_guard<std::mutex> lock(mu_);
  size_t n = 0;
  for (const Bytes& a : atoms_)
    if (code == 0 || AtomCode(a) == code) ++n;
  return n;
}

int SimUSBSwitcher::opens() const {
  std::lock_guard<std::mutex> lock(mu_);
  return opens_;
}

int SimUSBSwitcher::closes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return closes_;
}

bool SimUSBSwitcher::streamOpen() const {
  std::lock_guard<std::mutex> lock(mu_);
  return tunnel_ != nullptr;
}

bool SimUSBSwitcher::WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard<std::mutex> lock(mu_);
      seen = generation_;
    }
    if (pred()) return true;
    std::unique_lock<std::mutex> lock(mu_);
    if (!cv_.wait_until(lock, deadline, [&] { return generation_ != seen; })) {
      lock.unlock();
      return pred();
    }
  }
}

bool SimUSBSwitcher::onOpen(Vyn::Loopback::LoopbackTunnel* tunnel, uint16_t streamId, uint16_t port) {
  std::lock_guard<std::mutex> lock(mu_);
  if (refuseOpen_ || streamId != kStreamId || port != kControlPort) return false;
  ++opens_;
  tunnel_ = tunnel;
  sentOffset_ = 0;
  rx_.clear();
  if (sendInitialState_) {
    Bytes dump;
    for (const Bytes& a : switcherState_.Dump()) dump.insert(dump.end(), a.begin(), a.end());
    DeliverLocked(dump);
  }
  ++generation_;
  cv_.notify_all();
  return true;
}

void SimUSBSwitcher::onData(Vyn::Loopback::LoopbackTunnel* tunnel, uint16_t streamId, const char* data,
                            size_t length) {
  std::vector<std::pair<Handler, Bytes>> calls;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (tunnel != tunnel_ || streamId != kStreamId) return;
    rx_.insert(rx_.end(), data, data + length);
    size_t at = 0;
    while (rx_.size() - at >= 8) {
      const size_t size = (size_t(rx_[at]) << 8) | rx_[at + 1];
      if (size < 8) {  // a corrupt stream: drop what is left
        at = rx_.size();
        break;
      }
      if (size > rx_.size() - at) break;
      Bytes atom(rx_.begin() + at, rx_.begin() + at + size);
      auto h = handlers_.find(AtomCode(atom));
      if (h != handlers_.end()) calls.emplace_back(h->second, atom);
      atoms_.push_back(std::move(atom));
      at += size;
    }
    rx_.erase(rx_.begin(), rx_.begin() + at);
    ++generation_;
  cv_.notify_all();
  }
  for (auto& c : calls) c.first(*this, c.second);
}

void SimUSBSwitcher::onClosed(Vyn::Loopback::LoopbackTunnel* tunnel, uint16_t streamId) {
  std::lock_guard<std::mutex> lock(mu_);
  if (tunnel != tunnel_ || streamId != kStreamId) return;
  tunnel_ = nullptr;
  ++closes_;
  ++generation_;
  cv_.notify_all();
}

}  // namespace sim
