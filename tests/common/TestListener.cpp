/*
 * Plays the receiving end of a TCP connection for tests. The constructor already listens, so a
 * sender may connect before Serve starts the thread that accepts; each accepted socket goes to the
 * caller's handler and is closed after it. Join must come before a test looks at anything the
 * handler collected, and the destructor joins as well. The stream helpers deal with messages made
 * of a decimal length, a newline and that many bytes.
 */
#include "common/TestListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace {

int BoundSocket(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket() failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("bind() failed");
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

TestListener::TestListener()
{
    _listener = BoundSocket(_port);
    if (listen(_listener, 4) != 0)
        throw std::runtime_error("listen() failed");
}

TestListener::~TestListener()
{
    // The thread uses and closes _listener, so it has to end first. This waits until the announced
    // connections have been served or accept fails.
    Join();
    if (_listener != -1)
        close(_listener);
}

void TestListener::Serve(std::function<void(int socket)> handle, int connections)
{
    // Assigning to a thread that is still joinable terminates the program, so a second Serve needs
    // a Join before it.
    _thread = std::thread([this, handle = std::move(handle), connections]() {
        for (int i = 0; i < connections; i++) {
            const int fd = accept(_listener, nullptr, nullptr);
            if (fd < 0)
                break;
            // A read that waits this long means the sender left its socket open.
            timeval timeout{10, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            handle(fd);
            close(fd);
        }
        close(_listener);
        // Tells the destructor that the descriptor is gone, so it isn't closed twice; the join
        // there makes this write visible.
        _listener = -1;
    });
}

void TestListener::Join()
{
    if (_thread.joinable())
        _thread.join();
}

std::string TestListener::ReadAll(int socket, size_t chunk, std::chrono::milliseconds pause)
{
    std::string data;
    std::vector<char> buffer(chunk);
    for (;;) {
        const ssize_t n = recv(socket, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return data + "[timed out]";
        // 0 means the peer closed its side; other errors also end the read, with what arrived so
        // far.
        if (n <= 0)
            return data;
        data.append(buffer.data(), static_cast<size_t>(n));
        if (pause.count() > 0)
            std::this_thread::sleep_for(pause);
    }
}

std::string TestListener::ReadMessage(int socket)
{
    std::string line;
    char c = 0;
    // Reading single bytes stops right after the newline and leaves the block in the socket.
    while (recv(socket, &c, 1, 0) == 1 && c != '\n')
        line += c;
    std::string block(std::strtoul(line.c_str(), nullptr, 10), '\0');
    size_t got = 0;
    while (got < block.size()) {
        const ssize_t n = recv(socket, &block[got], block.size() - got, 0);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    // For "5\nhello" this gives the same text back; if the peer stops early, the block is cut to
    // the bytes received.
    return line + "\n" + block.substr(0, got);
}

// "3\nabc0\n" gives "abc" and an empty message. On false, the messages split before the bad spot
// stay in the vector.
bool SplitMessages(const std::string& stream, std::vector<std::string>& messages)
{
    messages.clear();
    size_t at = 0;
    while (at < stream.size()) {
        const size_t newline = stream.find('\n', at);
        if (newline == std::string::npos || newline == at)
            return false;
        size_t length = 0;
        for (size_t i = at; i < newline; i++) {
            if (stream[i] < '0' || stream[i] > '9')
                return false;
            length = length * 10 + static_cast<size_t>(stream[i] - '0');
        }
        if (stream.size() - (newline + 1) < length)
            return false;
        messages.push_back(stream.substr(newline + 1, length));
        at = newline + 1 + length;
    }
    return true;
}

int UnusedPort()
{
    int port = 0;
    close(BoundSocket(port)); // bound, never listening, released: connects are refused
    return port;
}
