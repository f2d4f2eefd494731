#include "commands/image_family.h"

#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>

#include "commands/command_arguments.h"
#include "commands/rgba_image.h"
#include "support/fatal.h"
#include "support/image/png_decoder.h"

namespace pavo {
namespace {

// Files a page names may be anything; no image worth decoding is larger.
constexpr std::uintmax_t kMaxImageFileBytes = 64 * 1024 * 1024;

Result<std::shared_ptr<const RgbaImage>> Decode(std::span<const std::uint8_t> bytes) {
  if (!LooksLikePng(bytes)) {
    return Fail("unsupported image format: only PNG images can be decoded");
  }
  return DecodePng(bytes).and_then([](DecodedImage image) {
    return RgbaImage::Make(image.width, image.height, std::move(image.rgba));
  });
}

// C stdio rather than a file stream: streams link the locale machinery into
// the program.
Result<std::vector<std::uint8_t>> ReadImageFile(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) return Fail("failed to open image file " + path);
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return Fail("failed to read image file " + path);
  const long size = std::ftell(file.get());
  if (size < 0 || static_cast<std::uintmax_t>(size) > kMaxImageFileBytes) {
    return Fail("image file " + path + " is too large");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::rewind(file.get());
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    return Fail("failed to read image file " + path);
  }
  return bytes;
}

}  // namespace

ImageFamily::ImageFamily(PlatformFacts platform, std::shared_ptr<ResourceTable> resources,
                         TaskRunner* tasks)
    : BuiltinFamily("image", std::move(platform)), resources_(std::move(resources)), tasks_(tasks) {
  if (!resources_) Fatal("the image family was made without a resource table");

  // Each command: read the arguments now, then make or find the image.
  auto define = [this](std::string_view command,
                       std::function<InvokeResponse(const Invocation&, ResourceTable&)> run,
                       bool on_task) {
    Define(command, [this, run = std::move(run), on_task](Invocation& invocation) {
      if (!invocation.webview) {
        return invocation.responder.Respond(
            InvokeResponse::Error("failed to acquire webview reference"));
      }
      if (!on_task || tasks_ == nullptr) {
        return invocation.responder.Respond(run(invocation, *resources_));
      }
      auto taken = std::make_shared<Invocation>(std::move(invocation));
      tasks_->Post(
          [run, taken, table = resources_] { taken->responder.Respond(run(*taken, *table)); });
    });
  };
  auto add = [](const Invocation& invocation, ResourceTable& table,
                Result<std::shared_ptr<const RgbaImage>> image) {
    if (!image) return InvokeResponse::Error(image.error());
    return InvokeResponse::Json(table.Add(invocation.webview->label(), std::move(*image)));
  };
  // The image `rid` of the sender.
  auto find = [](const Invocation& invocation,
                 ResourceTable& table) -> Result<std::shared_ptr<const RgbaImage>> {
    CommandArguments args(invocation.command, invocation.payload);
    auto rid = args.Integer("rid", 0, std::numeric_limits<ResourceId>::max());
    if (!rid) return Fail(rid.error());
    auto image = table.Find<RgbaImage>(invocation.webview->label(), static_cast<ResourceId>(*rid));
    if (!image) return Fail("image resource " + std::to_string(*rid) + " not found");
    return image;
  };

  define(
      "new",
      [add](const Invocation& invocation, ResourceTable& table) {
        CommandArguments args(invocation.command, invocation.payload);
        auto rgba = args.Bytes("rgba");
        if (!rgba) return InvokeResponse::Error(rgba.error());
        auto width = args.Integer("width", 0, std::numeric_limits<std::uint32_t>::max());
        if (!width) return InvokeResponse::Error(width.error());
        auto height = args.Integer("height", 0, std::numeric_limits<std::uint32_t>::max());
        if (!height) return InvokeResponse::Error(height.error());
        return add(invocation, table,
                   RgbaImage::Make(static_cast<std::uint32_t>(*width),
                                   static_cast<std::uint32_t>(*height), std::move(*rgba)));
      },
      true);
  define(
      "from_bytes",
      [add](const Invocation& invocation, ResourceTable& table) {
        CommandArguments args(invocation.command, invocation.payload);
        if (const auto* raw = args.raw_body()) return add(invocation, table, Decode(*raw));
        auto bytes = args.Bytes("bytes");
        if (!bytes) return InvokeResponse::Error(bytes.error());
        return add(invocation, table, Decode(*bytes));
      },
      true);
  define(
      "from_path",
      [add](const Invocation& invocation, ResourceTable& table) {
        CommandArguments args(invocation.command, invocation.payload);
        auto path = args.String("path");
        if (!path) return InvokeResponse::Error(path.error());
        auto bytes = ReadImageFile(*path);
        if (!bytes) return InvokeResponse::Error(bytes.error());
        return add(invocation, table, Decode(*bytes));
      },
      true);
  define(
      "rgba",
      [find](const Invocation& invocation, ResourceTable& table) {
        auto image = find(invocation, table);
        if (!image) return InvokeResponse::Error(image.error());
        const auto pixels = (*image)->pixels();
        return InvokeResponse::Bytes(RawBytes(pixels.begin(), pixels.end()));
      },
      false);
  define(
      "size",
      [find](const Invocation& invocation, ResourceTable& table) {
        auto image = find(invocation, table);
        if (!image) return InvokeResponse::Error(image.error());
        return InvokeResponse::Json({{"width", (*image)->width()}, {"height", (*image)->height()}});
      },
      false);
}

}  // namespace pavo
