#ifndef ZEN_IO_GLANCECLIENT_H
#define ZEN_IO_GLANCECLIENT_H

#include <cstddef>
#include <string>

class RunContext;

// A small blocking TCP client that sends length-prefixed text messages to a viewer: the length
// in bytes as a decimal line ("1234\n"), then the bytes. Nothing is read back.
// A viewer that goes away or stops reading never stops the process: sends do not raise SIGPIPE
// and give up after the send timeout; the client then counts as disconnected.
class GlanceClient {
public:
    // Connects at once; a viewer that cannot be reached is fatal.
    // sendTimeout: seconds a connect or a stalled send may wait, > 0.
    // context: where failures are reported (not owned, must outlive the client).
    GlanceClient(RunContext& context, std::string hostname, unsigned short port, double sendTimeout = 5.0);
    GlanceClient(const GlanceClient&) = delete;
    GlanceClient& operator=(const GlanceClient&) = delete;
    virtual ~GlanceClient();

    // Resolves host (dotted IPv4 address or name), connects an IPv4 stream socket to host:port.
    // The socket, or -1 after a diagnostic on standard error.
    int createClientSocket(const char* host, unsigned short port);

    // Sends one message. False when text is null (nothing sent) or when the connection failed
    // (the client is then disconnected and its socket closed). Not connected: false at once.
    bool sendData(const char* text);
    bool sendData(const char* data, size_t length);

    // Closes the current socket, if any, and connects anew. True when connected.
    bool Reconnect();

    // Shuts the connection down in both directions and closes the socket.
    void close();

    bool IsConnected() const { return _connected; }
    const std::string& GetHostname() const { return _hostname; }
    unsigned short GetPort() const { return _port; }

private:
    // Sends all of data, resuming after partial sends and interrupted calls. False on an error
    // or when the peer accepted nothing within the send timeout.
    bool SendAll(const char* data, size_t length);
    // Marks the connection lost and releases its socket.
    void Drop();

    RunContext& _context; // not owned
    bool _connected;
    int _socket;
    std::string _hostname;
    unsigned short _port; // host byte order
    double _sendTimeout;  // seconds
};

#endif
