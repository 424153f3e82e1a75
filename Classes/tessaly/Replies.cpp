#include "tessaly/Replies.h"

#include "foundation/Log.h"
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

namespace {

// The byte length of the first kMostReplyTextLetters letters of `text`, or nothing when it has no
// more letters than that.
std::optional<size_t> cutAt(const std::string& text) {
  if (text.size() <= kMostReplyTextLetters) return std::nullopt;
  size_t letters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a letter
    if (letters == kMostReplyTextLetters) return i;
    ++letters;
  }
  return std::nullopt;
}

// Cuts every long text of `v`; the number of texts cut. The parser bounds the depth; `depth` only
// keeps the walk finite.
size_t cutLongTexts(fnd::Value& v, int depth = 0) {
  if (depth > 64) return 0;
  size_t cut = 0;
  if (const std::string* s = v.string()) {
    if (auto at = cutAt(*s)) {
      v = fnd::Value(s->substr(0, *at));
      ++cut;
    }
  } else if (fnd::Array* a = v.isArray() ? v.mutableArray() : nullptr) {
    for (fnd::Value& e : *a) cut += cutLongTexts(e, depth + 1);
  } else if (fnd::Dict* d = v.isDict() ? v.mutableDict() : nullptr) {
    bool longKey = false;
    for (auto& [key, e] : *d) {
      cut += cutLongTexts(e, depth + 1);
      longKey = longKey || (key.string() && cutAt(*key.string()));
    }
    if (longKey) {
      fnd::Dict keyed;
      for (auto& [key, e] : *d) {
        fnd::Value k = key;
        cut += cutLongTexts(k, depth + 1);
        keyed.set(k, e);
      }
      *d = std::move(keyed);
    }
  }
  return cut;
}

bool isScalar(const fnd::Value& v) { return v.isString() || v.isNumber(); }

bool isWholeNumber(const fnd::Value& v) {
  if (v.isInteger()) return true;
  const std::string* s = v.string();
  if (!s || s->empty() || s->size() > 20) return false;
  size_t i = (*s)[0] == '-' || (*s)[0] == '+' ? 1 : 0;
  if (i == s->size()) return false;
  for (; i < s->size(); ++i)
    if ((*s)[i] < '0' || (*s)[i] > '9') return false;
  return true;
}

}  // namespace

std::optional<fnd::Value> parseTextPropertyList(std::string_view text, std::string* reason) {
  std::string error;
  auto value = fnd::plist::parseText(text, &error);
  if (!value) {
    if (reason) *reason = "not a property list (" + error + ")";
    return value;
  }
  if (const size_t cut = cutLongTexts(*value))
    fnd::logWarning("net", "a reply holds ", cut, " texts longer than ", kMostReplyTextLetters,
                    " letters; each is cut there");
  return value;
}

fnd::Array rowsOfFormat(const fnd::Array& rows, const RowFormat& format, std::string_view what) {
  fnd::Array kept;
  size_t leftOut = 0;
  std::string first;
  for (size_t i = 0; i < rows.size(); ++i) {
    const fnd::Value& row = rows[i];
    std::string why;
    if (!row.isDict()) why = "is a " + row.typeName() + ", not a dictionary";
    for (const char* field : format.fields) {
      if (!why.empty()) break;
      const fnd::Value& v = row.get(field);
      if (!v.isNull() && !isScalar(v)) why = std::string("has a ") + v.typeName() + " for \"" + field + "\"";
    }
    for (const char* field : format.wholeNumbers) {
      if (!why.empty()) break;
      const fnd::Value& v = row.get(field);
      if (!v.isNull() && !isWholeNumber(v))
        why = std::string("has \"") + field + "\" " + v.stringValue().substr(0, 40) + ", not a whole number";
    }
    if (why.empty()) {
      kept.push_back(row);
    } else if (leftOut++ == 0) {
      first = "row " + std::to_string(i + 1) + " " + why;
    }
  }
  // One line for the reply, however many rows it leaves out.
  if (leftOut > 0)
    fnd::logWarning("net", what, ": ", leftOut, leftOut == 1 ? " row is" : " rows are",
                    " not what the reply format says and left out (", first, ")");
  return kept;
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
