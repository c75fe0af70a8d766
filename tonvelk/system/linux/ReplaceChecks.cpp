#include "system/ReplaceChecks.h"

#include "common/ConversionError.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tonvelk {
namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& why)
{
    throw ConversionError(ExitStatus::OutputFailed, "cannot write " + path + ": " + why);
}

// Something mounted on the name (a bind-mounted file) sits on another
// mount than its folder; a rename over it fails with "Device or resource busy".
bool IsMountPoint(int folderFd, const std::string& name)
{
    struct statx file { };
    struct statx folder { };
    if (::statx(folderFd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &file) != 0 ||
        ::statx(folderFd, "", AT_EMPTY_PATH, STATX_MNT_ID, &folder) != 0) {
        return false;
    }
    const bool haveIds = (file.stx_mask & folder.stx_mask & STATX_MNT_ID) != 0;
    return (haveIds && file.stx_mnt_id != folder.stx_mnt_id) || file.stx_dev_major != folder.stx_dev_major ||
           file.stx_dev_minor != folder.stx_dev_minor;
}

// The file's attribute flags (chattr), or 0 where they cannot be read.
int AttributeFlags(int folderFd, const std::string& name)
{
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        flags = 0;
    }
    ::close(fd);
    return flags;
}

// In a sticky folder (such as /tmp) only the file's owner, the folder's
// owner and root may remove or replace a file.
bool IsOthersInStickyFolder(int folderFd, const struct stat& file)
{
    struct stat folder { };
    const uid_t user = ::geteuid();
    return ::fstat(folderFd, &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 && user != 0 && file.st_uid != user &&
           folder.st_uid != user;
}

}  // namespace

void RefuseWhatTheRenameWouldRefuse(int folderFd, const std::string& name, const std::string& path)
{
    struct stat there { };
    if (::fstatat(folderFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
        return;  // nothing there yet
    }
    if (IsMountPoint(folderFd, name)) {
        Refuse(path, "something is mounted on it, so it cannot be replaced");
    }
    if (S_ISREG(there.st_mode)) {
        const int flags = AttributeFlags(folderFd, name);
        if ((flags & FS_IMMUTABLE_FL) != 0) {
            Refuse(path, "it is immutable");
        }
        if ((flags & FS_APPEND_FL) != 0) {
            Refuse(path, "it is append-only");
        }
        if (::faccessat(folderFd, name.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES) {
            Refuse(path, "it is write-protected");
        }
    }
    if (IsOthersInStickyFolder(folderFd, there)) {
        Refuse(path, "it belongs to another user in a sticky folder");
    }
}

}  // namespace tonvelk
