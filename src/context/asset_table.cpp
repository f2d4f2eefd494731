#include "context/asset_table.h"

#include "support/brotli/brotli.h"

namespace pavo {
namespace generated {
std::span<const EmbeddedFile> DistAssets();
}  // namespace generated

AssetTable::AssetTable(std::span<const EmbeddedFile> compressed_files,
                       std::vector<CspHash> global_hashes,
                       std::map<std::string, std::vector<CspHash>, std::less<>> page_hashes)
    : global_hashes_(std::move(global_hashes)), page_hashes_(std::move(page_hashes)) {
  for (const EmbeddedFile& file : compressed_files) files_.emplace(file.key, file.bytes);
}

AssetTable AssetTable::Compiled() { return AssetTable(generated::DistAssets(), {}, {}); }

std::optional<std::vector<std::uint8_t>> AssetTable::Get(std::string_view key) const {
  auto it = files_.find(key);
  if (it == files_.end()) return std::nullopt;
  return BrotliDecompress(it->second);
}

std::vector<CspHash> AssetTable::Hashes(std::string_view key) const {
  std::vector<CspHash> out = global_hashes_;
  if (auto it = page_hashes_.find(key); it != page_hashes_.end()) {
    out.insert(out.end(), it->second.begin(), it->second.end());
  }
  return out;
}

std::vector<std::string_view> AssetTable::Keys() const {
  std::vector<std::string_view> keys;
  for (const auto& [key, bytes] : files_) keys.push_back(key);
  return keys;
}

}  // namespace pavo
