#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vireo {

// Replaces `target` with `content` so that after a crash or power cut the file
// holds either the old or the new content, never a mix: the bytes go to
// "<target>.tmp", are flushed to the disk, the temporary file is renamed over
// the target and the directory entry itself is flushed.
// Returns an empty string on success, else a description of what failed.
std::string writeFileDurably(const std::filesystem::path& target, std::string_view content);

// Renames a file or a directory within one volume and makes the new name
// reach the disk before returning. `to` must not exist. Returns an empty
// string on success, else a description of what failed.
std::string renameDurably(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes the entries of `directory` (files and folders created or removed in
// it) reach the disk. Returns an empty string on success.
std::string flushDirectoryToDisk(const std::filesystem::path& directory);

}  // namespace vireo

namespace vireo {

// Pushes what was written through an open descriptor to the disk.
bool flushDescriptorToDisk(int fd);

}  // namespace vireo
