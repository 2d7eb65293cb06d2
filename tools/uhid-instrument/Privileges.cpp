/*
 * Works out which user a root process started through sudo should become, makes that change for
 * good, and opens output files. dropTarget only decides, from values passed in, and dropPrivileges
 * acts on the result. Files get the user's rights only if they are opened after dropPrivileges has
 * succeeded.
 */
#include "tools/uhid-instrument/Privileges.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

namespace lydrano::uhid_instrument {

namespace {

template <class T>
bool parseId(const char* text, T& out)
{
    if (!text || !*text)
        return false;
    const std::string_view view(text);
    unsigned long long value = 0;
    const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), value);
    // The highest value of T is refused along with anything larger, because setresuid and
    // setresgid read -1 as "leave this ID unchanged".
    if (ec != std::errc() || end != view.data() + view.size() || value >= static_cast<unsigned long long>(T(-1)))
        return false;
    out = static_cast<T>(value);
    return true;
}

} // namespace

std::optional<Credentials> dropTarget(uid_t effectiveUid, const char* sudoUid, const char* sudoGid,
                                      std::string* error)
{
    error->clear();
    if (effectiveUid != 0 || !sudoUid)
        return std::nullopt;
    Credentials target{};
    // parseId fails on null, so SUDO_UID without SUDO_GID is an error too.
    if (!parseId(sudoUid, target.uid) || !parseId(sudoGid, target.gid)) {
        *error = "SUDO_UID/SUDO_GID are not user and group numbers; not going on as root";
        return std::nullopt;
    }
    if (target.uid == 0)
        return std::nullopt; // sudo run by root: root it stays
    return target;
}

std::string dropPrivileges(const Credentials& target)
{
    const passwd* user = ::getpwuid(target.uid);
    // A user ID without a passwd entry has no group list to load, so the list is emptied;
    // otherwise root's supplementary groups would stay.
    const int groups = user ? ::initgroups(user->pw_name, target.gid) : ::setgroups(0, nullptr);
    if (groups != 0)
        return std::string("cannot set the groups: ") + std::strerror(errno);
    // Groups and group come before the user, since changing them needs the root rights that
    // setresuid gives up. Real, effective and saved IDs are all set, as a saved root ID could be
    // switched back to.
    if (::setresgid(target.gid, target.gid, target.gid) != 0)
        return std::string("cannot set the group: ") + std::strerror(errno);
    if (::setresuid(target.uid, target.uid, target.uid) != 0)
        return std::string("cannot set the user: ") + std::strerror(errno);
    if (::setuid(0) == 0)
        return "root could be taken back";
    return {};
}

int openLogFile(const std::string& path)
{
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
}

int createNewFile(const std::string& path)
{
    // O_EXCL fails on any existing name, a dangling symbolic link included.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

} // namespace lydrano::uhid_instrument
