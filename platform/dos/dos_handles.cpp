// DOS file handles: open, create, buffered read, write, seek, close and the file's stamp.

#include <algorithm>
#include <cstring>

#include "platform/dos/dos_dates.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_files_impl.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path.h"

namespace dos {

namespace {

// Read-ahead per handle: byte-by-byte reading costs one host read per this many bytes.
constexpr int read_ahead_bytes = 16384;

// Only the part before the first dot counts, in any case: "nul.txt" gives the base "NUL" and
// matches, while "NULL" does not. With no dot, find gives npos and substr takes the whole name.
bool is_null_device(std::string_view name) {
    const std::string base = upper_dos(name.substr(0, name.find('.')));
    return base == "NUL";
}

// The host file stays null, and that is the mark of the NUL device: the handle methods test it
// before they touch the host, so a sink needs no path, drive or stat.
std::unique_ptr<OpenFile> null_device(Access access) {
    auto file = std::make_unique<OpenFile>();
    file->access = access;
    return file;
}

}  // namespace

// Gives null for the standard devices, for numbers outside the table and for free slots, which
// callers turn into InvalidHandle. The pointer is borrowed: the table owns the entry, and it dies
// when close resets the slot.
OpenFile* DosFiles::Impl::open_file(Handle handle) const {
    if (handle < first_file_handle || handle >= handle_count) return nullptr;
    return handles[std::size_t(handle)].get();
}

// Hands out the lowest free number from 5 to 254, so a closed handle's number is soon used again.
// When the table is full, the entry passed in is destroyed on return, which also lets go of its
// host file.
Result<Handle> DosFiles::Impl::add_handle(std::unique_ptr<OpenFile> file) {
    for (int handle = first_file_handle; handle < handle_count; ++handle) {
        if (!handles[std::size_t(handle)]) {
            handles[std::size_t(handle)] = std::move(file);
            return {handle, Error::None};
        }
    }
    return {0, Error::TooManyOpenFiles};
}

// Files are matched by device and inode rather than by path, so two handles opened on one file
// under different spellings are both caught, the writing handle included. An empty buffer is
// enough to force a refill; buffer_start may stay as it is. NUL entries have no host file and are
// passed over.
void DosFiles::Impl::drop_read_ahead(std::uint64_t device, std::uint64_t inode) {
    for (const auto& file : handles) {
        if (file && file->file && file->device == device && file->inode == inode) {
            file->buffer.clear();
        }
    }
}

Result<Handle> DosFiles::open(std::string_view path, Access access) {
    // An enum can carry a number outside its named values, so the mode is checked before anything
    // is looked up.
    if (access != Access::Read && access != Access::Write && access != Access::ReadWrite) {
        return {0, Error::AccessDenied};
    }
    // Device names are settled before the path is resolved, so "C:\NOWHERE\NUL" opens even when
    // that folder does not exist.
    const std::string name = drop_name_padding(last_path_component(path));
    if (is_device_name(name)) {
        if (!is_null_device(name)) return {0, Error::AccessDenied};
        return impl_->add_handle(null_device(access));
    }
    Target target;
    if (const Error problem = impl_->locate(path, target); problem != Error::None)
        return {0, problem};
    if (target.is_root()) return {0, Error::AccessDenied};
    if (!target.exists) return {0, Error::FileNotFound};
    if (target.kind != HostKind::File) return {0, Error::AccessDenied};
    const bool writable = access != Access::Read;
    // The drive is tested before the file: writing to a read-only file on a read-only drive gives
    // WriteProtected, not AccessDenied.
    if (writable && target.info->read_only) return {0, Error::WriteProtected};
    HostStat info;
    const std::string& root = target.info->host_root;
    // This stat serves two ends: the owner's write permission stands for the DOS read-only
    // attribute, and device and inode later let drop_read_ahead find the handles on this file.
    if (const int problem = impl_->host.stat(root, target.path(), info)) {
        return {0, dos_error_from_host(
                       problem, {.missing = Error::FileNotFound, .io_fault = Error::ReadFault})};
    }
    if (writable && !info.owner_write) return {0, Error::AccessDenied};
    auto file = std::make_unique<OpenFile>();
    if (const int problem = impl_->host.open(root, target.path(), writable, file->file)) {
        return {0, dos_error_from_host(
                       problem, {.missing = Error::FileNotFound, .io_fault = Error::ReadFault})};
    }
    file->access = access;
    file->drive_read_only = target.info->read_only;
    file->device = info.device;
    file->inode = info.inode;
    return impl_->add_handle(std::move(file));
}

Result<Handle> DosFiles::create(std::string_view path, std::uint8_t attributes) {
    return create_file(path, attributes, false);
}

Result<Handle> DosFiles::create_new(std::string_view path, std::uint8_t attributes) {
    return create_file(path, attributes, true);
}

Result<Handle> DosFiles::create_file(std::string_view path, std::uint8_t attributes,
                                     bool only_new) {
    // Folders and volume labels are not made here, and 0xC0 turns away the two top bits, which
    // have no attribute constant. So 0x21 passes, while 0x10 and 0x80 are refused before the path
    // is looked at.
    if ((attributes & (attr::Directory | attr::Volume | 0xC0)) != 0) {
        return {0, Error::AccessDenied};
    }
    const std::string name = drop_name_padding(last_path_component(path));
    if (is_device_name(name)) {
        if (!is_null_device(name)) return {0, Error::AccessDenied};
        return impl_->add_handle(null_device(Access::ReadWrite));
    }
    Target target;
    if (const Error problem = impl_->locate(path, target); problem != Error::None)
        return {0, problem};
    if (target.is_root()) return {0, Error::AccessDenied};
    // Only a new name must be creatable. A file already there may be reached through an alias or a
    // host spelling that could not be created from DOS.
    if (!target.exists && !is_creatable_name(target.given)) return {0, Error::PathNotFound};
    if (target.info->read_only) return {0, Error::WriteProtected};
    // Catches a name already taken at look-up. One that appears after this is caught by the host's
    // create call below, which reports it as taken.
    if (only_new && target.exists) return {0, Error::FileExists};
    const std::string& root = target.info->host_root;
    const HostPath where = target.path();
    const bool owner_write = (attributes & attr::ReadOnly) == 0;
    // Read-only is kept as the host's write permission, the other attributes as stored bits. For
    // example, 0x03 (read-only and hidden) gives owner_write false and bits 0x22, hidden plus
    // archive.
    const int bits = (attributes & (attr::Hidden | attr::System)) | attr::Archive;
    const bool special_bits = (attributes & (attr::Hidden | attr::System)) != 0;

    auto file = std::make_unique<OpenFile>();
    if (target.exists) {
        if (target.kind != HostKind::File) return {0, Error::AccessDenied};
        HostStat info;
        if (const int problem = impl_->host.stat(root, where, info)) {
            return {0, dos_error_from_host(problem, {.missing = Error::FileNotFound,
                                                     .io_fault = Error::ReadFault})};
        }
        if (!info.owner_write) return {0, Error::AccessDenied};
        // The attributes are stored before truncating, so a refusal leaves the file whole.
        int stored = no_dos_attrib;
        impl_->host.get_dos_attrib(root, where, stored);
        // Bits are written when hidden or system is asked for, or when the file already has stored
        // bits that must be replaced: a file stored as 0x02 and created again with 0x00 becomes
        // 0x20. A refusal matters only in the first case; otherwise the create goes on.
        if (special_bits || stored != no_dos_attrib) {
            if (impl_->host.set_dos_attrib(root, where, bits) != 0 && special_bits) {
                return {0, Error::AccessDenied};
            }
        }
        if (const int problem = impl_->host.create(root, where, false, true, file->file)) {
            return {0, dos_error_from_host(problem, {.missing = Error::PathNotFound})};
        }
        // Done only once the file is open. The handle returned is still ReadWrite, so a program
        // can fill a file it has just created as read-only.
        if (!owner_write) impl_->host.set_owner_write(root, where, false);
    } else {
        if (const int problem = impl_->host.create(root, where, true, owner_write, file->file)) {
            // Another process made the name meanwhile.
            return {0, dos_error_from_host(
                           problem, {.missing = Error::PathNotFound,
                                     .taken = only_new ? Error::FileExists : Error::AccessDenied})};
        }
        if (special_bits && file->file->set_dos_attrib(bits) != 0) {
            // The host file is let go before its name is removed, so a refused create leaves no
            // new file behind.
            file.reset();
            impl_->host.remove(root, where);
            return {0, Error::AccessDenied};
        }
    }
    HostStat info;
    // The identity comes from the open file itself, not from a second look-up of its name.
    file->file->stat(info);
    file->access = Access::ReadWrite;
    file->device = info.device;
    file->inode = info.inode;
    // Creating counts as writing, so close sees to the archive bit even when no byte follows.
    file->written = true;
    return impl_->add_handle(std::move(file));
}

// Serves bytes from the handle's read-ahead and refills it as needed. With 16384 bytes held from
// offset 0 and the position at 16380, a read of 10 copies 4, refills from 16384 and copies the
// other 6. Fewer bytes than asked, or 0, means the end of the file was reached or a later host
// read failed.
Result<int> DosFiles::read(Handle handle, void* buffer, int count) {
    OpenFile* file = impl_->open_file(handle);
    if (file == nullptr) return {0, Error::InvalidHandle};
    if (file->access == Access::Write || count < 0 || (count > 0 && buffer == nullptr)) {
        return {0, Error::AccessDenied};
    }
    // The NUL device reads as an empty file: 0 bytes and no error.
    if (!file->file || count == 0) return {0, Error::None};
    if (file->position < 0) return {0, Error::AccessDenied};
    auto* out = static_cast<std::uint8_t*>(buffer);
    int done = 0;
    while (done < count) {
        const std::int64_t ahead_end = file->buffer_start + std::int64_t(file->buffer.size());
        // The position is compared with the buffer on each pass, so seek need not discard
        // anything: a move within the held range costs no host read.
        if (!file->buffer.empty() && file->position >= file->buffer_start &&
            file->position < ahead_end) {
            const int take = int(std::min<std::int64_t>(count - done, ahead_end - file->position));
            std::memcpy(out + done, file->buffer.data() + (file->position - file->buffer_start),
                        std::size_t(take));
            done += take;
            file->position += take;
            continue;
        }
        const int wanted = count - done;
        int got = 0;
        if (wanted >= read_ahead_bytes) {
            // A large read goes straight into the caller's buffer.
            const int problem =
                file->file->read_at(std::uint64_t(file->position), out + done, wanted, got);
            // An error is reported only when nothing was read yet. Bytes already copied are
            // returned as a short read, with the position just after them.
            if (problem != 0)
                return done > 0 ? Result<int>{done} : Result<int>{0, Error::ReadFault};
            done += got;
            file->position += got;
            // One host read ends the call, even when it gave less than was asked.
            break;
        }
        file->buffer.resize(read_ahead_bytes);
        const int problem = file->file->read_at(std::uint64_t(file->position), file->buffer.data(),
                                                read_ahead_bytes, got);
        if (problem != 0) {
            file->buffer.clear();
            return done > 0 ? Result<int>{done} : Result<int>{0, Error::ReadFault};
        }
        // Cut to what the host gave, so the buffer's size is the count of valid bytes and the
        // stale tail is never served.
        file->buffer.resize(std::size_t(got));
        file->buffer_start = file->position;
        // Nothing more at this position: without this break the loop would refill an empty buffer
        // forever.
        if (got == 0) break;
    }
    return {done, Error::None};
}

Result<int> DosFiles::write(Handle handle, const void* data, int count) {
    OpenFile* file = impl_->open_file(handle);
    if (file == nullptr) return {0, Error::InvalidHandle};
    if (file->access == Access::Read || count < 0 || (count > 0 && data == nullptr)) {
        return {0, Error::AccessDenied};
    }
    if (!file->file) return {count, Error::None};
    if (file->drive_read_only) return {0, Error::WriteProtected};
    if (file->position < 0) return {0, Error::AccessDenied};
    // Comes before both the cut and the write, since either changes bytes that this or another
    // handle may hold.
    impl_->drop_read_ahead(file->device, file->inode);
    file->written = true;
    if (count == 0) {
        // The position does not move: at position 100 the file becomes 100 bytes long and the next
        // write goes on from there.
        if (file->file->truncate(std::uint64_t(file->position)) != 0) {
            return {0, Error::WriteFault};
        }
        return {0, Error::None};
    }
    int done = 0;
    const int problem = file->file->write_at(std::uint64_t(file->position), data, count, done);
    if (problem != 0) return {0, Error::WriteFault};
    file->position += done;
    return {done, Error::None};
}

Result<std::uint32_t> DosFiles::seek(Handle handle, std::int32_t offset, SeekOrigin origin) {
    OpenFile* file = impl_->open_file(handle);
    if (file == nullptr) return {0, Error::InvalidHandle};
    std::int64_t base = 0;
    switch (origin) {
        // An offset of -1 therefore means 4294967295 here, not a place before the start.
        case SeekOrigin::Begin:
            // The offset from the start is an unsigned 32-bit number on DOS.
            file->position = std::int64_t(std::uint32_t(offset));
            return {std::uint32_t(file->position), Error::None};
        case SeekOrigin::Current:
            base = file->position;
            break;
        case SeekOrigin::End: {
            HostStat info;
            // The size is asked afresh, since another handle may have changed it. The NUL device
            // counts as 0 bytes long.
            if (file->file && file->file->stat(info) != 0) return {0, Error::ReadFault};
            base = file->file ? std::int64_t(info.size_bytes) : 0;
            break;
        }
        default:
            return {0, Error::AccessDenied};
    }
    // Before the start is allowed, as on DOS; reads and writes there then fail.
    file->position = base + offset;
    // The caller gets the low 32 bits: from position 100, an offset of -150 stores -50 and returns
    // 4294967246.
    return {std::uint32_t(file->position), Error::None};
}

Error DosFiles::close(Handle handle) {
    OpenFile* file = impl_->open_file(handle);
    if (file == nullptr) return Error::InvalidHandle;
    if (file->file) {
        if (file->written && !file->drive_read_only) {
            // Written files get the archive bit back when they carry DOS attributes.
            int bits = no_dos_attrib;
            // A file without stored bits is left without them; one stored as 0x02 becomes 0x22.
            if (file->file->get_dos_attrib(bits) == 0 && bits != no_dos_attrib &&
                (bits & attr::Archive) == 0) {
                file->file->set_dos_attrib(bits | attr::Archive);
            }
        }
        // Set after the last write, which would otherwise move the file's time on from the stamp
        // the program chose.
        if (file->stamp_pending) file->file->set_modified(file->stamp_s);
    }
    impl_->handles[std::size_t(handle)].reset();
    return Error::None;
}

Result<std::uint32_t> DosFiles::file_size(Handle handle) {
    OpenFile* file = impl_->open_file(handle);
    if (file == nullptr) return {0, Error::InvalidHandle};
    if (!file->file) return {0, Error::None};
    HostStat info;
    if (file->file->stat(info) != 0) return {0, Error::ReadFault};
    // Larger files are shown at the 32-bit limit: 5000000000 bytes give 4294967295.
    return {std::uint32_t(std::min<std::uint64_t>(info.size_bytes, 0xFFFFFFFFu)), Error::None};
}

Result<DosDateTime> DosFiles::get_file_time(Handle handle) {
    OpenFile* file = impl_->open_file(handle);
    if (file == nullptr) return {{}, Error::InvalidHandle};
    if (!file->file) return {{}, Error::None};
    // A stamp waiting for close wins over the host's time, which writes made since set_file_time
    // may have changed.
    if (file->stamp_pending) return {dos_stamp_from_host(file->stamp_s), Error::None};
    HostStat info;
    if (file->file->stat(info) != 0) return {{}, Error::ReadFault};
    return {dos_stamp_from_host(info.modified_s), Error::None};
}

Error DosFiles::set_file_time(Handle handle, DosDateTime stamp) {
    OpenFile* file = impl_->open_file(handle);
    if (file == nullptr) return Error::InvalidHandle;
    if (!file->file) return Error::None;
    if (file->drive_read_only) return Error::WriteProtected;
    std::int64_t seconds = 0;
    // A stamp that is refused changes nothing: one set earlier stays pending.
    if (!host_time_from_dos(stamp, seconds)) return Error::AccessDenied;
    file->stamp_pending = true;
    file->stamp_s = seconds;
    // Shown at once to others too; close sets it again after the last write.
    file->file->set_modified(seconds);
    return Error::None;
}

}  // namespace dos
