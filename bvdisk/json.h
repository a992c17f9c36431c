// SPDX-License-Identifier: MIT
// The little JSON bvdisk writes and reads back: one object a line, of
// strings, numbers and lists of strings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bvdisk {

// `s` as a JSON string, quotes included. UTF-8 passes as it is; any other
// byte above $7E (an Apple name is not always UTF-8) is written as \u00XX,
// which json_field reads back as that byte.
std::string json_string(std::string_view s);

// Builds one object: {"key":value,...}.
class json_object {
  public:
    json_object& add(const char* key, std::string_view value);
    json_object& add(const char* key, long long value);
    json_object& add_bool(const char* key, bool value);
    json_object& add(const char* key, const std::vector<std::string>& values);
    std::string str() const { return body_.empty() ? "{}" : body_ + "}"; }

  private:
    void key(const char* k);
    std::string body_;
};

// The string value of `key` in a line json_object made; false when it has
// none (or the line is not one of ours).
bool json_field(std::string_view line, std::string_view key, std::string& value);

} // namespace bvdisk
