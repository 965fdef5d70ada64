#ifndef ZEN_TESTS_TESTLISTENER_H
#define ZEN_TESTS_TESTLISTENER_H

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// A viewer stand-in: a TCP listener on 127.0.0.1 at a free port. Serve() handles the next
// connections on a background thread; Join() waits for it.
class TestListener {
public:
    TestListener();
    ~TestListener();
    TestListener(const TestListener&) = delete;
    TestListener& operator=(const TestListener&) = delete;

    int Port() const { return _port; }

    // Accepts `connections` connections one after the other and hands each socket to handle,
    // which may read from it; the socket is closed after handle returns. The listener itself is
    // closed after the last one, so later connects are refused.
    void Serve(std::function<void(int socket)> handle, int connections = 1);
    void Join();

    // Helpers for handle: everything until the peer closes, read `chunk` bytes at a time with a
    // pause after each read, with "[timed out]" appended when the peer kept the connection open
    // but sent nothing for 10 s; the first complete message (length line and block).
    static std::string ReadAll(int socket, size_t chunk = 65536,
                               std::chrono::milliseconds pause = std::chrono::milliseconds(0));
    static std::string ReadMessage(int socket);

private:
    int _listener = -1;
    int _port = 0;
    std::thread _thread;
};

// Splits a received stream into its messages; false when it is not a sequence of complete
// length-prefixed messages.
bool SplitMessages(const std::string& stream, std::vector<std::string>& messages);

// A port on 127.0.0.1 where nobody listens.
int UnusedPort();

#endif
