#pragma once
// Least privilege of the emulator. Creating a device needs /dev/uhid, which
// is root's on most machines, so the emulator is often started with sudo. It
// opens /dev/uhid first and then gives root up for the user who ran sudo,
// before it opens any other file (log, ready file): those are made with the
// user's rights, as if the user had run it.
//
//   run by         SUDO_UID/SUDO_GID   runs on as
//   a user         (ignored)           that user (nothing to give up)
//   root, sudo     1000 / 1000         uid 1000, gid 1000, 1000's groups
//   root itself    unset (or 0)        root

#include <sys/types.h>

#include <optional>
#include <string>

namespace lydrano::uhid_instrument {

struct Credentials {
    uid_t uid;
    gid_t gid;
};

// Whom to become. nullopt with *error empty: stay as we are; nullopt with
// *error set: a root process with an unusable SUDO_UID/SUDO_GID, which must
// not go on as root. sudoUid and sudoGid may be null (variable unset).
std::optional<Credentials> dropTarget(uid_t effectiveUid, const char* sudoUid, const char* sudoGid,
                                      std::string* error);

// Becomes target: groups, then group, then user, and checks that root cannot
// be taken back. Returns an error text, empty on success.
std::string dropPrivileges(const Credentials& target);

// Opens path for appending, creating it (0644) when missing; a symbolic link
// as the last component is refused. Returns the descriptor, or -1 with errno.
int openLogFile(const std::string& path);
// Creates path, which must not exist yet (not even as a symbolic link), for
// writing (0644). Returns the descriptor, or -1 with errno.
int createNewFile(const std::string& path);

} // namespace lydrano::uhid_instrument
