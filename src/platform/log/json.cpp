/*
 * Writes and reads the one-line JSON objects of the run log. JsonObject appends each member to a
 * string that starts as an opening brace, and str() adds the closing one. Reading is a single
 * left-to-right pass by Reader, whose cursor never moves back, so the first mismatch fails the
 * whole parse. json_quote and Reader::string are a pair: what one escapes, the other must turn
 * back into the same bytes.
 */
#include "platform/log/json.h"

#include <cstdio>

namespace dosinst {

namespace {

// The length of the UTF-8 sequence at `p` (at most `left` bytes), 0 when
// none starts there.
std::size_t utf8_length(const unsigned char* p, std::size_t left) {
  std::size_t n = 0;
  // C0 and C1 could only begin overlong two-byte forms, and no code point starts above F4. Those
  // bytes, like stray continuation bytes, get 0, and json_quote then escapes them one at a time.
  if (p[0] >= 0xC2 && p[0] <= 0xDF) n = 2;
  else if (p[0] >= 0xE0 && p[0] <= 0xEF) n = 3;
  else if (p[0] >= 0xF0 && p[0] <= 0xF4) n = 4;
  // A sequence cut short by the end of the text counts as none, which also keeps the loop below
  // inside the buffer.
  if (n == 0 || n > left) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  return n;
}

struct Reader {
  // A reference, so the line must outlive the Reader.
  const std::string& s;
  std::size_t at = 0;

  void blanks() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\r' || s[at] == '\n')) ++at;
  }
  // Skips blanks even when `c` is not there; only a match is consumed, so a caller can try one
  // character and then another.
  bool eat(char c) {
    blanks();
    if (at < s.size() && s[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  bool hex4(unsigned& value) {
    if (at + 4 > s.size()) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s[at++];
      value <<= 4;
      if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
      else return false;
    }
    return true;
  }
  // Takes code points up to FFFF, all that four hex digits can give. For example 20AC becomes the
  // three bytes E2 82 AC.
  static void put_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  bool string(std::string& out) {
    // Blanks are skipped before the opening quote only; after it they belong to the text.
    if (!eat('"')) return false;
    out.clear();
    while (at < s.size()) {
      const char c = s[at++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at >= s.size()) return false;
      const char e = s[at++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp;
          if (!hex4(cp)) return false;
          // Our own writer escapes only single bytes this way.
          if (cp >= 0x80 && cp <= 0xFF) out += static_cast<char>(cp);
          else put_utf8(out, cp);
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  bool value(JsonValue& v, int depth) {
    // Bounds the recursion, so a deeply nested line fails instead of using up the stack. Top-level
    // members are read at depth 0.
    if (depth > 32) return false;
    blanks();
    if (at >= s.size()) return false;
    const char c = s[at];
    if (c == '"') {
      v.kind = JsonValue::Kind::text;
      return string(v.text);
    }
    if (c == '{') {
      ++at;
      v.kind = JsonValue::Kind::other;
      if (eat('}')) return true;
      do {
        std::string k;
        // Inner members are parsed only to check them and to move the cursor past them; their
        // values are dropped.
        JsonValue inner;
        if (!string(k) || !eat(':') || !value(inner, depth + 1)) return false;
      } while (eat(','));
      return eat('}');
    }
    if (c == '[') {
      ++at;
      v.kind = JsonValue::Kind::texts;
      if (eat(']')) return true;
      do {
        JsonValue inner;
        if (!value(inner, depth + 1)) return false;
        // One element that is not a string makes the array `other` for good, though strings
        // already collected stay in `texts`: ["a",1] ends as `other` with "a" kept. An empty array
        // stays `texts`.
        if (inner.kind == JsonValue::Kind::text) v.texts.push_back(inner.text);
        else v.kind = JsonValue::Kind::other;
      } while (eat(','));
      return eat(']');
    }
    for (const char* word : {"true", "false", "null"}) {
      const std::string w = word;
      if (s.compare(at, w.size(), w) == 0) {
        at += w.size();
        v.kind = w == "null" ? JsonValue::Kind::null : JsonValue::Kind::boolean;
        v.boolean = w == "true";
        return true;
      }
    }
    const std::size_t start = at;
    if (at < s.size() && s[at] == '-') ++at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    // Only whole numbers are read. In 1.5 the cursor stops at the point, and the caller then fails
    // for want of a comma or a closing bracket.
    if (at == start || (at == start + 1 && s[start] == '-')) return false;
    v.kind = JsonValue::Kind::number;
    // std::stoll throws when the digits do not fit in 64 bits; the line is then refused rather
    // than the value clipped.
    try {
      v.number = std::stoll(s.substr(start, at - start));
    } catch (...) {
      return false;
    }
    return true;
  }
};

}  // namespace

std::string json_quote(const std::string& text) {
  std::string out = "\"";
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = p[i];
    char escaped[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else if (c >= 0x80) {
      const std::size_t n = utf8_length(p + i, text.size() - i);
      if (n == 0) {
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        out += escaped;
      } else {
        out.append(text, i, n);
        i += n;
        // `i` has already passed the whole sequence, so the step at the end of the loop must be
        // skipped.
        continue;
      }
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out + "\"";
}

void JsonObject::key(const char* name) {
  // The opening brace alone has size 1, so a longer body already holds a member and needs a comma
  // first.
  if (body_.size() > 1) body_ += ',';
  body_ += json_quote(name);
  body_ += ':';
}

JsonObject& JsonObject::text(const char* name, const std::string& value) {
  key(name);
  body_ += json_quote(value);
  return *this;
}

JsonObject& JsonObject::number(const char* name, std::int64_t value) {
  key(name);
  body_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::boolean(const char* name, bool value) {
  key(name);
  body_ += value ? "true" : "false";
  return *this;
}

JsonObject& JsonObject::texts(const char* name, const std::vector<std::string>& values) {
  key(name);
  body_ += '[';
  for (std::size_t i = 0; i < values.size(); ++i) body_ += (i > 0 ? "," : "") + json_quote(values[i]);
  body_ += ']';
  return *this;
}

JsonObject& JsonObject::raw(const char* name, const std::string& json) {
  key(name);
  body_ += json;
  return *this;
}

// After a failure `members` may hold those read before it, so callers must look at the result
// first. When a key comes twice, the last value stands.
bool json_parse_object(const std::string& line, std::map<std::string, JsonValue>& members) {
  members.clear();
  Reader r{line};
  if (!r.eat('{')) return false;
  if (!r.eat('}')) {
    do {
      std::string k;
      JsonValue v;
      if (!r.string(k) || !r.eat(':') || !r.value(v, 0)) return false;
      members[k] = v;
    } while (r.eat(','));
    if (!r.eat('}')) return false;
  }
  r.blanks();
  // Anything but blanks after the closing brace makes the line invalid.
  return r.at == line.size();
}

}  // namespace dosinst
