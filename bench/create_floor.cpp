// The physical floor of a command-line Create of the bookmark file: the same POST to the
// same service, every byte of its reply read, the same output bytes written into a new file
// beside the target, one fdatasync, the rename over the target. No parsing, no tree.
//
// create-floor PORT OUTPUT BYTES-FILE: BYTES-FILE holds the output the product writes.

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PORT OUTPUT BYTES-FILE\n", argv[0]);
        return 2;
    }
    const int source = ::open(argv[3], O_RDONLY | O_CLOEXEC);
    struct stat info
    {
    };
    if (source < 0 || ::fstat(source, &info) != 0)
        return 1;
    const size_t outputSize = size_t(info.st_size);
    void *output =
        outputSize ? ::mmap(nullptr, outputSize, PROT_READ, MAP_PRIVATE, source, 0) : nullptr;
    if (output == MAP_FAILED)
        return 1;

    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(std::atoi(argv[1])));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (sock < 0 || ::connect(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return 1;
    const std::string body = "email=demo%40example.com&password=demo&generator=floor";
    const std::string request = "POST /api/authenticate HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                body;
    if (!sendAll(sock, request.data(), request.size()))
        return 1;
    // Every byte of the reply, into one growing buffer as a reader of it would hold it.
    std::string reply;
    reply.reserve(1 << 16);
    char piece[1 << 16];
    for (;;) {
        const ssize_t n = ::recv(sock, piece, sizeof piece, 0);
        if (n < 0)
            return 1;
        if (n == 0)
            break;
        reply.append(piece, size_t(n));
    }
    ::close(sock);
    if (reply.compare(0, 12, "HTTP/1.1 200") != 0 && reply.compare(0, 12, "HTTP/1.0 200") != 0)
        return 1;

    const std::string target = argv[2];
    const std::string temporary = target + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return 1;
    const char *data = static_cast<const char *>(output);
    for (size_t done = 0; done < outputSize;) {
        const ssize_t n = ::write(fd, data + done, outputSize - done);
        if (n <= 0)
            return 1;
        done += size_t(n);
    }
    if (::fdatasync(fd) != 0 || ::close(fd) != 0 || ::rename(temporary.c_str(), target.c_str()))
        return 1;
    return 0;
}
