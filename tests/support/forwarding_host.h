#pragma once
// A host file layer for test doubles: it hands every call on to another layer (the POSIX one
// unless given), so a double overrides only what it changes. What the interface does itself by
// default (stat_entries entry by entry, the removal of a writable file, ...) it leaves to the
// interface, as a double written from scratch would.

#include <memory>
#include <string>
#include <vector>

#include "platform/host/host_fs.h"
#include "platform/host/host_fs_posix.h"

namespace test_support {

class ForwardingHost : public dos::HostFileSystem {
public:
    using Path = dos::HostPath;
    ForwardingHost() : next_(own_) {}
    explicit ForwardingHost(dos::HostFileSystem& next) : next_(next) {}

    int stat(const std::string& root, const Path& path, dos::HostStat& out) override {
        return next_.stat(root, path, out);
    }
    int list(const std::string& root, const Path& folder,
             std::vector<dos::HostEntry>& out) override {
        return next_.list(root, folder, out);
    }
    int open(const std::string& root, const Path& path, bool writable,
             std::unique_ptr<dos::HostFile>& out) override {
        return wrap(next_.open(root, path, writable, out), out);
    }
    int create(const std::string& root, const Path& path, bool exclusive, bool owner_write,
               std::unique_ptr<dos::HostFile>& out) override {
        return wrap(next_.create(root, path, exclusive, owner_write, out), out);
    }
    int remove(const std::string& root, const Path& path) override {
        return next_.remove(root, path);
    }
    int rename(const std::string& root, const Path& from, const Path& to) override {
        return next_.rename(root, from, to);
    }
    int make_directory(const std::string& root, const Path& path) override {
        return next_.make_directory(root, path);
    }
    int remove_directory(const std::string& root, const Path& path) override {
        return next_.remove_directory(root, path);
    }
    int set_owner_write(const std::string& root, const Path& path, bool on) override {
        return next_.set_owner_write(root, path, on);
    }
    int get_dos_attrib(const std::string& root, const Path& path, int& bits) override {
        return next_.get_dos_attrib(root, path, bits);
    }
    int set_dos_attrib(const std::string& root, const Path& path, int bits) override {
        return next_.set_dos_attrib(root, path, bits);
    }
    std::string host_path(const std::string& root, const Path& path) const override {
        return next_.host_path(root, path);
    }

protected:
    // A double's own file over what the next layer opened or created (`problem` 0).
    virtual int wrap(int problem, std::unique_ptr<dos::HostFile>&) { return problem; }
    dos::HostFileSystem& next() { return next_; }

private:
    dos::PosixHostFileSystem own_;
    dos::HostFileSystem& next_;
};

}  // namespace test_support
