#include "tessaly/EventReplies.h"

#include <cmath>

#include "tessaly/Digest.h"
#include "tessaly/Replies.h"

namespace tessaly {

std::optional<std::string> eventHash(std::string_view text) { return sha256HexAscii(text); }

std::string fieldText(const fnd::Value& record, std::string_view key) {
  const fnd::Value* v = member(record, key);
  if (!v || v->isNull()) return "(null)";
  switch (v->kind()) {
    case fnd::Value::Kind::String:
    case fnd::Value::Kind::Integer:
    case fnd::Value::Kind::Real:
    case fnd::Value::Kind::Bool:
      return v->stringValue();
    default:
      return "(null)";
  }
}

namespace {

bool hashMatches(const fnd::Value& record, const std::string& hashedText) {
  auto expected = eventHash(hashedText);
  auto given = memberText(record, "hash");
  return expected && given && *expected == *given;
}

const fnd::Value* firstOf(const fnd::Value& reply, std::string* refusal) {
  const fnd::Array* list = asArray(reply);
  if (!list) {
    *refusal = "reply is not a list";
    return nullptr;
  }
  if (list->empty()) {
    *refusal = "reply list is empty";
    return nullptr;
  }
  if (!isDict((*list)[0])) {
    *refusal = "first entry is not a record";
    return nullptr;
  }
  return &(*list)[0];
}

}  // namespace

EventCheck checkOwnEntry(const fnd::Value& reply, std::string_view userCode, std::string_view constant) {
  EventCheck out;
  const fnd::Array* list = asArray(reply);
  if (!list) {
    out.refusal = "reply is not a list";
    return out;
  }
  for (const fnd::Value& entry : *list) {
    auto code = memberText(entry, "code");
    if (!code || *code != userCode) continue;
    if (!hashMatches(entry, *code + fieldText(entry, "random") + std::string(constant))) {
      out.refusal = "own entry fails its hash";
      return out;
    }
    out.value = reply;
    return out;
  }
  out.refusal = "reply holds no entry for the player";
  return out;
}

EventCheck checkCurrentEvent(const fnd::Value& reply, std::string_view constant) {
  EventCheck out;
  const fnd::Value* record = firstOf(reply, &out.refusal);
  if (!record) return out;
  std::string text = fieldText(*record, "current_event_id") + fieldText(*record, "last_event_id") +
                     fieldText(*record, "next_event_id") + fieldText(*record, "random") + std::string(constant);
  if (!hashMatches(*record, text)) {
    out.refusal = "current event fails its hash";
    return out;
  }
  out.value = *record;
  return out;
}

EventCheck checkEventProperty(const fnd::Value& reply, std::string_view constant) {
  EventCheck out;
  const fnd::Value* record = firstOf(reply, &out.refusal);
  if (!record) return out;
  std::string text = fieldText(*record, "event_id") + fieldText(*record, "random") + std::string(constant);
  if (!hashMatches(*record, text)) {
    out.refusal = "event property fails its hash";
    return out;
  }
  out.value = *record;
  return out;
}

EventCheck firstRecord(const fnd::Value& reply) {
  EventCheck out;
  const fnd::Value* record = firstOf(reply, &out.refusal);
  if (record) out.value = *record;
  return out;
}

std::string randomSalt(const std::function<int32_t()>& random31) {
  static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string salt;
  for (int i = 0; i < 6; ++i) {
    int64_t r = random31();
    if (r < 0) r = -r;
    int64_t index = static_cast<int64_t>(std::floor(static_cast<double>(r) / 2147483648.0 * 62.0)) % 62;
    salt += kChars[index];
  }
  return salt;
}

std::string clientHash(std::string_view code, int32_t eventId, int32_t point, std::string_view salt,
                       std::string_view constant) {
  std::string text(code);
  text += std::to_string(eventId);
  text += std::to_string(point);
  text += salt;
  text += constant;
  // The hashed fields are all ASCII but the code; a non-ASCII code still gets a hash of its bytes.
  if (auto h = eventHash(text)) return *h;
  return sha256Hex(text);
}

bool isResultAnswer(std::string_view text) {
  if (text == "not match") return true;
  auto parsed = parseTextPropertyList(text, nullptr);
  std::string refusal;
  const fnd::Value* record = parsed ? firstOf(*parsed, &refusal) : nullptr;
  return record && memberText(*record, "result").has_value();
}

EventCheck resultReply(std::string_view text) {
  EventCheck out;
  if (text == "not match") {
    out.refusal = "server refused the result (not match)";
    return out;
  }
  auto parsed = parseTextPropertyList(text, &out.refusal);
  if (!parsed) return out;
  const fnd::Value* record = firstOf(*parsed, &out.refusal);
  if (!record) return out;
  auto result = memberText(*record, "result");
  if (!result || *result != "SUCCESS") {
    out.refusal = "result is not SUCCESS";
    return out;
  }
  out.value = fnd::Value(std::string("SUCCESS"));
  return out;
}

}  // namespace tessaly
