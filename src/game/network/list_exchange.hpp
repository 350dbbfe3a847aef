// One exchange with the list service: the connection, the request and the
// reply, all within one budget of real time (a fixed-step clock does not make
// the network faster). The reply is taken as it comes, never waiting for
// more, so a silent or slow service holds nobody: the caller draws its frames,
// or pauses a moment, between looks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kamiro {

class ListExchange {
public:
    // A reply line longer than this comes in pieces, so a reply that never ends
    // a line costs no more memory than one piece.
    static constexpr std::size_t kMaxLine = 4096;

    // Connects to the list service and writes the request line, the "HOST: "
    // line and the empty line that ends the request.
    ListExchange(const std::string& requestline, int budgetms);
    ~ListExchange();
    ListExchange(const ListExchange&) = delete;
    ListExchange& operator=(const ListExchange&) = delete;

    // False when the service could not be reached within the budget.
    bool connected() const { return stream_ != 0; }
    // The reply's lines that came whole since the last look, without their
    // CRs and line feeds. Takes only what has arrived.
    std::vector<std::string> lines();
    // No more lines will come: the service closed or broke the connection, or
    // the budget is spent.
    bool over() const { return over_; }
    // Once over: what came after the last line end.
    const std::string& unfinished() const { return partial_; }
    // A moment's real wait for more of the reply, the window's events handled:
    // for callers that draw no frames between looks.
    void pause() const;

private:
    long long start_;
    int budget_;
    int stream_ = 0;
    int bank_ = 0;
    bool over_ = false;
    std::string partial_;
};

}  // namespace kamiro
