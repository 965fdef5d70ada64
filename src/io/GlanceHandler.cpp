/*
 * Turns trajectory blocks into viewer messages and keeps the run going when the viewer is lost.
 * Write strips the document-level tags, remembers the header and geometry, and passes the block to
 * Send. After a loss, TryReconnect runs only when a new block arrives, as there is no timer or
 * queue; blocks that find no connection are dropped.
 */
#include "io/GlanceHandler.h"

#include <utility>

#include "base/FatalError.h"
#include "base/RunContext.h"
#include "io/GlanceClient.h"

namespace {

// The first element name of a block: "header", "geometry", "frame", or empty.
std::string FirstElement(const std::string& block)
{
    const size_t open = block.find('<');
    if (open == std::string::npos)
        return std::string();
    // A tab followed by <header formatVersion gives header. A block starting with a closing tag
    // gives an empty name, because the slash ends it at once.
    const size_t end = block.find_first_of(" \t\n>/", open + 1);
    return block.substr(open + 1, end == std::string::npos ? std::string::npos : end - open - 1);
}

unsigned short CheckedPort(const std::string& hostname, int port)
{
    // Checked before the cast, which would otherwise wrap 65537 to port 1.
    if (port < 1 || port > 65535)
        Fatal("ERROR: \tstreaming to [%s:%d]: the port has to be between 1 and 65535", hostname.c_str(), port);
    return static_cast<unsigned short>(port);
}

} // namespace

GlanceHandler::GlanceHandler(RunContext& context, const std::string& hostname, int port)
    : GlanceHandler(context, hostname, port, Options())
{
}

GlanceHandler::GlanceHandler(RunContext& context, const std::string& hostname, int port, const Options& options)
    : _context(context),
      _client(std::make_unique<GlanceClient>(context, hostname, CheckedPort(hostname, port), options.sendTimeout)),
      _tags{"<trajectoriesDataset>", "</trajectoriesDataset>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
      _options(options)
{
}

// Defined here because the unique_ptr needs the complete GlanceClient type to delete it.
GlanceHandler::~GlanceHandler() = default;

void GlanceHandler::Write(std::string text)
{
    // Has to precede FirstElement, which would otherwise see ?xml instead of header in the opening
    // block.
    for (const std::string& tag : _tags) {
        const size_t at = text.find(tag);
        if (at != std::string::npos)
            text.erase(at, tag.size());
    }
    const std::string element = FirstElement(text);
    if (element == "header")
        _header = text;
    else if (element == "geometry")
        _geometry = text;

    // The block was remembered above even if it is dropped here, so a header or geometry that
    // arrives during an outage still reaches the next connection. A frame then goes out third,
    // after both.
    if (!_client->IsConnected()) {
        if (!TryReconnect())
            return;
        // The viewer on the new connection first needs the header and the geometry.
        if (element != "header" && !_header.empty() && !Send(_header))
            return;
        if (element != "header" && element != "geometry" && !_geometry.empty() && !Send(_geometry))
            return;
    }
    Send(text);
}

bool GlanceHandler::Send(const std::string& block)
{
    if (_client->sendData(block.data(), block.size()))
        return true;
    if (!_warned) {
        _warned = true;
        // Starts the retry interval at the loss, so the first reconnection is not tried
        // immediately.
        _lastAttempt = std::chrono::steady_clock::now();
        _context.Log().Write("WARNING: \tstreaming to [%s:%d] failed: the viewer is gone. The run goes on "
                   "without streaming",
                   _client->GetHostname().c_str(), _client->GetPort());
    }
    return false;
}

bool GlanceHandler::TryReconnect()
{
    // With maxRetries 0 no reconnection is ever tried. Otherwise the count covers consecutive
    // failures, since a success resets it, and the INFO line appears once, on reaching the limit.
    if (_failedRetries >= _options.maxRetries)
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (std::chrono::duration<double>(now - _lastAttempt).count() < _options.retryInterval)
        return false;
    _lastAttempt = now;
    if (!_client->Reconnect()) {
        if (++_failedRetries == _options.maxRetries)
            _context.Log().Write("INFO: \tstreaming to [%s:%d] stopped after %d failed reconnections",
                       _client->GetHostname().c_str(), _client->GetPort(), _failedRetries);
        return false;
    }
    _warned = false;
    _failedRetries = 0;
    _context.Log().Write("INFO: \tstreaming to [%s:%d] again", _client->GetHostname().c_str(), _client->GetPort());
    return true;
}
