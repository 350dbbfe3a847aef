#include "list_exchange.hpp"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "net_play.hpp"
#include "server_list.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

// The runtime connects in one blocking command: no frame is drawn meanwhile,
// though the window's events are still taken (an Escape pressed is seen once
// it returns). Long enough for a connect whose first packet was lost and resent
// after a second, short enough that the screen never looks frozen for long.
constexpr int kConnectMs = 2000;
// Bytes taken at one look: a flood of them still leaves the frame its time.
constexpr int kChunk = 16384;
constexpr int kPauseMs = 10;

}  // namespace

ListExchange::ListExchange(const std::string& requestline, int budgetms)
    : start_(netnow()), budget_(budgetms) {
    const ListService service = listservice();
    // The game's only TCP streams are these, so the runtime's TCP time-out,
    // which is what bounds a connect, is theirs to set.
    trelm::TCPTimeouts(std::min(kConnectMs, budgetms), 0);
    stream_ = trelm::OpenTCPStream(service.host, service.port);
    if (!stream_) {
        over_ = true;
        return;
    }
    bank_ = trelm::CreateBank(kChunk);
    trelm::WriteLine(stream_, requestline);
    trelm::WriteLine(stream_, "HOST: " + service.header);
    trelm::WriteLine(stream_, "");
}

ListExchange::~ListExchange() {
    if (stream_) trelm::CloseTCPStream(stream_);
    if (bank_) trelm::FreeBank(bank_);
}

void ListExchange::pause() const {
    std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
    trelm::Delay(0);
}

std::vector<std::string> ListExchange::lines() {
    std::vector<std::string> whole;
    if (over_) return whole;
    // Never more than has arrived: a read of more waits for it.
    const int waiting = std::min(trelm::ReadAvail(stream_), kChunk);
    const int got = waiting > 0 ? trelm::ReadBytes(bank_, stream_, 0, waiting) : 0;
    for (int i = 0; i < got; ++i) {
        const char c = static_cast<char>(trelm::PeekByte(bank_, i));
        if (c == '\r') continue;
        if (c != '\n') partial_ += c;
        if (c == '\n' || partial_.size() >= kMaxLine) whole.push_back(std::exchange(partial_, {}));
    }
    if (got == 0 && trelm::Eof(stream_) != 0) over_ = true;
    if (netnow() - start_ >= budget_) over_ = true;
    return whole;
}

}  // namespace kamiro
