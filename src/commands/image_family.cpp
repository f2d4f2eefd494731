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

InvokeResponse Answer(Result<InvokeResponse> result) {
  return result ? std::move(result).value() : InvokeResponse::Error(result.error());
}

}  // namespace

ImageFamily::ImageFamily(PlatformFacts platform, std::shared_ptr<ResourceTable> resources,
                         TaskRunner* tasks)
    : BuiltinFamily("image", std::move(platform)), resources_(std::move(resources)), tasks_(tasks) {
  if (!resources_) Fatal("the image family was made without a resource table");

  // Each command: read the arguments now, then make or find the image.
  auto define = [this](std::string_view command,
                       std::function<Result<InvokeResponse>(const Invocation&, ResourceTable&)> run,
                       bool on_task) {
    Define(command, [this, run = std::move(run), on_task](Invocation& invocation) {
      if (!invocation.webview) {
        return invocation.responder.Respond(
            InvokeResponse::Error("failed to acquire webview reference"));
      }
      if (!on_task || tasks_ == nullptr) {
        return invocation.responder.Respond(Answer(run(invocation, *resources_)));
      }
      auto taken = std::make_shared<Invocation>(std::move(invocation));
      tasks_->Post([run, taken, table = resources_] {
        taken->responder.Respond(Answer(run(*taken, *table)));
      });
    });
  };
  // Adds the image to the sender's resources and answers its id.
  auto add = [](const Invocation& invocation, ResourceTable& table) {
    return [label = std::string(invocation.webview->label()),
            resources = &table](std::shared_ptr<const RgbaImage> image) {
      return InvokeResponse::Json(resources->Add(label, std::move(image)));
    };
  };
  auto decode = [](const std::vector<std::uint8_t>& bytes) { return Decode(bytes); };
  // The image `rid` of the sender.
  auto find = [](const Invocation& invocation, ResourceTable& table) {
    CommandArguments args(invocation.command, invocation.payload);
    return args.Integer("rid", 0, std::numeric_limits<ResourceId>::max())
        .and_then([&](std::int64_t rid) -> Result<std::shared_ptr<const RgbaImage>> {
          auto image =
              table.Find<RgbaImage>(invocation.webview->label(), static_cast<ResourceId>(rid));
          if (!image) return Fail("image resource " + std::to_string(rid) + " not found");
          return image;
        });
  };

  define(
      "new",
      [add](const Invocation& invocation, ResourceTable& table) -> Result<InvokeResponse> {
        CommandArguments args(invocation.command, invocation.payload);
        PAVO_ASSIGN_OR_RETURN(std::vector<std::uint8_t> rgba, args.Bytes("rgba"));
        PAVO_ASSIGN_OR_RETURN(const std::int64_t width,
                              args.Integer("width", 0, std::numeric_limits<std::uint32_t>::max()));
        PAVO_ASSIGN_OR_RETURN(const std::int64_t height,
                              args.Integer("height", 0, std::numeric_limits<std::uint32_t>::max()));
        return RgbaImage::Make(static_cast<std::uint32_t>(width),
                               static_cast<std::uint32_t>(height), std::move(rgba))
            .transform(add(invocation, table));
      },
      true);
  define(
      "from_bytes",
      [add, decode](const Invocation& invocation, ResourceTable& table) {
        CommandArguments args(invocation.command, invocation.payload);
        if (const auto* raw = args.raw_body())
          return Decode(*raw).transform(add(invocation, table));
        return args.Bytes("bytes").and_then(decode).transform(add(invocation, table));
      },
      true);
  define(
      "from_path",
      [add, decode](const Invocation& invocation, ResourceTable& table) {
        CommandArguments args(invocation.command, invocation.payload);
        return args.String("path")
            .and_then(&ReadImageFile)
            .and_then(decode)
            .transform(add(invocation, table));
      },
      true);
  define(
      "rgba",
      [find](const Invocation& invocation, ResourceTable& table) {
        return find(invocation, table).transform([](const std::shared_ptr<const RgbaImage>& image) {
          const auto pixels = image->pixels();
          return InvokeResponse::Bytes(RawBytes(pixels.begin(), pixels.end()));
        });
      },
      false);
  define(
      "size",
      [find](const Invocation& invocation, ResourceTable& table) {
        return find(invocation, table).transform([](const std::shared_ptr<const RgbaImage>& image) {
          return InvokeResponse::Json({{"width", image->width()}, {"height", image->height()}});
        });
      },
      false);
}

}  // namespace pavo
