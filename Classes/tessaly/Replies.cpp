#include "tessaly/Replies.h"

#include "foundation/Plist.h"
#include "tessaly/RequestSigning.h"

namespace tessaly {

std::optional<std::string> receivedBody(const fnd::URLResult& result, std::string* reason) {
  std::string why;
  if (result.error)
    why = "transport error: " + result.error->message;
  else if (!result.response)
    why = "no response";
  else if (result.response->status != 200)
    why = "status " + std::to_string(result.response->status);
  else if (result.data.empty())
    why = "empty body";
  if (!why.empty()) {
    if (reason) *reason = why;
    return std::nullopt;
  }
  return std::string(result.data.begin(), result.data.end());
}

std::optional<std::string> receivedText(const fnd::URLResult& result, std::string* reason) {
  auto body = receivedBody(result, reason);
  if (body && !isUtf8(*body)) {
    if (reason) *reason = "body is not UTF-8 text";
    return std::nullopt;
  }
  return body;
}

std::optional<fnd::Value> parseTextPropertyList(std::string_view text, std::string* reason) {
  std::string error;
  auto value = fnd::plist::parseText(text, &error);
  if (!value && reason) *reason = "not a property list (" + error + ")";
  return value;
}

const fnd::Value* member(const fnd::Value& dict, std::string_view key) {
  const fnd::Dict* d = dict.dict();
  return d ? d->find(fnd::Value(key)) : nullptr;
}

const fnd::Array* asArray(const fnd::Value& value) { return value.array(); }

bool isDict(const fnd::Value& value) { return value.isDict(); }

std::optional<std::string> memberText(const fnd::Value& dict, std::string_view key) {
  const fnd::Value* v = member(dict, key);
  if (!v || !v->string()) return std::nullopt;
  return *v->string();
}

}  // namespace tessaly
