// MimeType: a parsed media type ("type/subtype;name=value"), following the
// WHATWG MIME Sniffing parser, so that Content-Type headers are read the way a
// web engine reads them. Used by the invoke transport to decide how a body is
// decoded and by anything that needs to compare or rewrite a media type.
//
// Input is taken byte for byte, each byte standing for the code point of the
// same value, as header values are; Serialize() writes them back the same way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pavo {

class MimeType {
 public:
  using Parameter = std::pair<std::string, std::string>;

  // Nothing when the text is not a MIME type (missing or invalid type or
  // subtype). Invalid parameters are dropped, as the standard asks, rather
  // than failing the whole type.
  static std::optional<MimeType> Parse(std::string_view text);

  const std::string& type() const { return type_; }        // lower case
  const std::string& subtype() const { return subtype_; }  // lower case
  std::string essence() const { return type_ + "/" + subtype_; }

  // In order of first appearance; names are lower case and unique, values
  // are kept as written (after quoted-string decoding).
  const std::vector<Parameter>& parameters() const { return parameters_; }
  std::optional<std::string_view> FindParameter(std::string_view name) const;

  // The canonical text: lower-case essence, then ";name=value" for each
  // parameter, quoting values that are empty or not a plain token.
  std::string Serialize() const;

  // Types with parameters differ from the bare type: "application/json" is
  // not "application/json;charset=utf-8". Parameter order does not matter;
  // values compare exactly.
  friend bool operator==(const MimeType& a, const MimeType& b);

 private:
  MimeType(std::string type, std::string subtype)
      : type_(std::move(type)), subtype_(std::move(subtype)) {}

  std::string type_;
  std::string subtype_;
  std::vector<Parameter> parameters_;
};

}  // namespace pavo
