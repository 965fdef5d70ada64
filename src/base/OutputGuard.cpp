#include "base/OutputGuard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/FatalError.h"

namespace {

// What makes two names the same file: device and inode of an existing regular file, or the
// resolved path of a file that does not exist yet. Empty for an existing file that is not a
// regular file (/dev/null, a terminal, a pipe): writing such a file twice destroys nothing.
std::string Identity(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return std::string();
        return "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }
    // Not there yet: its folder resolved (links, "..", "."), then the name.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr)
        return "path " + path;
    return "path " + std::string(resolved) + "/" + name;
}

} // namespace

void OutputGuard::AddInput(const std::string& role, const std::string& path)
{
    if (!path.empty())
        _inputs.push_back({role, path});
}

void OutputGuard::AddOutput(const std::string& role, const std::string& path)
{
    if (!path.empty())
        _outputs.push_back({role, path});
}

void OutputGuard::Check() const
{
    std::vector<std::string> inputIds;
    for (const Entry& in : _inputs)
        inputIds.push_back(Identity(in.path));
    std::vector<std::string> outputIds;
    for (const Entry& out : _outputs)
        outputIds.push_back(Identity(out.path));

    for (size_t o = 0; o < _outputs.size(); o++) {
        if (outputIds[o].empty())
            continue;
        for (size_t i = 0; i < _inputs.size(); i++) {
            if (outputIds[o] == inputIds[i])
                Fatal("ERROR: \tthe %s <%s> is the %s <%s>: an output must not overwrite an input, nothing is written",
                      _outputs[o].role.c_str(), _outputs[o].path.c_str(), _inputs[i].role.c_str(),
                      _inputs[i].path.c_str());
        }
        for (size_t p = 0; p < o; p++) {
            if (outputIds[o] == outputIds[p])
                Fatal("ERROR: \tthe %s <%s> is the %s <%s>: two outputs must not share a file, nothing is written",
                      _outputs[o].role.c_str(), _outputs[o].path.c_str(), _outputs[p].role.c_str(),
                      _outputs[p].path.c_str());
        }
    }
}

void OutputGuard::Probe() const
{
    std::vector<std::string> created;
    for (const Entry& out : _outputs) {
        struct stat st;
        const bool existed = ::stat(out.path.c_str(), &st) == 0;
        // No O_TRUNC: an output that exists keeps its content until the run really writes it.
        const int fd = ::open(out.path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int error = errno;
            for (const std::string& name : created)
                ::unlink(name.c_str());
            Fatal("ERROR: \tcannot open the %s <%s> for writing: %s", out.role.c_str(), out.path.c_str(),
                  std::strerror(error));
        }
        ::close(fd);
        if (!existed)
            created.push_back(out.path);
    }
}
