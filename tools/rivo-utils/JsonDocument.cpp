#include "JsonDocument.h"

#include <cstring>
#include <limits>

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <nlohmann/json.hpp>

#include "Text.h"

namespace rivo_tool {

namespace {

// The message of nlohmann::json's parser for `json`, which this tool used to
// read JSON with, without the exception's "[json.exception...] " head; empty
// when it accepts `json`. Values are discarded as they are read.
std::string nlohmannMessage(std::string_view json) {
    try {
        const nlohmann::json nothing = nlohmann::json::parse(
            json.begin(), json.end(),
            [](int, nlohmann::json::parse_event_t, nlohmann::json&) { return false; });
    } catch (const nlohmann::json::exception& e) {
        std::string message = e.what();
        const size_t start = message.find("] ");
        if (message.compare(0, 1, "[") == 0 && start != std::string::npos) {
            message = message.substr(start + 2);
        }
        return message;
    }
    return "";
}

// Whether `s`, a string as RapidJSON gives it, is well-formed UTF-8. The
// reader passes the bytes of a string through as they are, and writes an
// escaped surrogate that pairs with nothing as the three bytes of the
// surrogate itself, which no UTF-8 text holds; ASCII, the common case, is
// passed over eight bytes at a time.
bool wellFormed(std::string_view s) {
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if ((word & 0x8080808080808080u) != 0) break;
    }
    for (; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0x80) != 0) return firstInvalidUtf8(s) == s.size();
    }
    return true;
}

}  // namespace

// RapidJSON's SAX handler that appends the nodes. Short strings (the member
// names "type" and "value", type names, small numbers) are kept once.
class JsonDocument::Builder {
public:
    explicit Builder(JsonDocument& document) : mDocument(document) {}

    bool Null() { return add(Kind::kNull); }
    bool Bool(bool b) { return add(b ? Kind::kTrue : Kind::kFalse); }
    bool RawNumber(const char* s, rapidjson::SizeType length, bool) {
        return addBytes(Kind::kNumber, s, length);
    }
    bool String(const char* s, rapidjson::SizeType length, bool) {
        if (!wellFormed(std::string_view(s, length))) {
            mNotUtf8 = true;
            return false;
        }
        return addBytes(Kind::kString, s, length);
    }
    bool Key(const char* s, rapidjson::SizeType length, bool copy) {
        return String(s, length, copy);
    }
    bool StartObject() { return open(Kind::kObject); }
    bool EndObject(rapidjson::SizeType members) { return close(members); }
    bool StartArray() { return open(Kind::kArray); }
    bool EndArray(rapidjson::SizeType elements) { return close(elements); }

    // Whether the parse stopped at a string that is not well-formed UTF-8.
    bool notUtf8() const { return mNotUtf8; }
    // Whether the parse stopped at what the nodes cannot hold: 2^32 nodes or
    // bytes of strings, a string or array of 2^29 bytes or elements.
    bool tooLarge() const { return mTooLarge; }

    // Must not be called by other handlers: the ones above cover every event
    // of the flags the document parses with.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }

private:
    static constexpr size_t kShortLength = 16;
    static constexpr size_t kShortSlots = 256;

    // Adds a node of `kind`, `place` and `size` (Node).
    bool add(Kind kind, uint32_t place = 0, size_t size = 0) {
        std::vector<Node>& nodes = mDocument.mNodes;
        if (nodes.size() >= std::numeric_limits<uint32_t>::max() - 1 || size > Node::kMaxSize) {
            mTooLarge = true;
            return false;
        }
        nodes.push_back(Node{
            place, static_cast<uint32_t>(kind) << Node::kSizeBits | static_cast<uint32_t>(size)});
        return true;
    }

    bool addBytes(Kind kind, const char* s, size_t length) {
        std::string& bytes = mDocument.mBytes;
        if (length <= kShortLength) {
            size_t hash = length;
            for (size_t i = 0; i < length; ++i)
                hash = hash * 131 + static_cast<unsigned char>(s[i]);
            Short& slot = mShort[hash % kShortSlots];
            if (slot.length == length && slot.used &&
                std::memcmp(bytes.data() + slot.offset, s, length) == 0) {
                return add(kind, slot.offset, length);
            }
            if (!fits(length)) return false;
            slot = Short{static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(length), true};
        } else if (!fits(length)) {
            return false;
        }
        const uint32_t offset = static_cast<uint32_t>(bytes.size());
        bytes.append(s, length);
        bytes.push_back('\0');
        return add(kind, offset, length);
    }

    bool fits(size_t length) {
        if (mDocument.mBytes.size() + length + 1 > std::numeric_limits<uint32_t>::max()) {
            mTooLarge = true;
            return false;
        }
        return true;
    }

    bool open(Kind kind) {
        mOpen.push_back(static_cast<uint32_t>(mDocument.mNodes.size()));
        return add(kind);
    }

    bool close(rapidjson::SizeType count) {
        Node& node = mDocument.mNodes[mOpen.back()];
        mOpen.pop_back();
        if (count > Node::kMaxSize) {
            mTooLarge = true;
            return false;
        }
        node.place = static_cast<uint32_t>(mDocument.mNodes.size());
        node.kindAndSize |= count;
        return true;
    }

    struct Short {
        uint32_t offset = 0;
        uint32_t length = 0;
        bool used = false;
    };

    JsonDocument& mDocument;
    std::vector<uint32_t> mOpen;  // the arrays and objects not yet closed
    Short mShort[kShortSlots];
    bool mNotUtf8 = false;
    bool mTooLarge = false;
};

JsonDocument::JsonDocument(std::string_view json) {
    // Room for a node per 5 bytes of JSON (decode --json writes about one per
    // 8, one per 6 with --compact) and for one byte of strings and numbers
    // per 2 bytes of JSON, without copies as they grow: pages not written to
    // take no memory.
    mNodes.reserve(json.size() / 5 + 16);
    mBytes.reserve(json.size() / 2 + 16);
    Builder builder(*this);
    rapidjson::MemoryStream stream(json.data(), json.size());
    rapidjson::Reader reader;
    // Iterative: no depth of nesting takes the stack with it.
    // Strings are checked for UTF-8 by the builder, faster than the reader's
    // check of each character.
    constexpr unsigned kFlags =
        rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
    const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, builder);
    // MemoryStream reads a zero byte as the end: a document followed by one
    // has not been read whole.
    if (!result.IsError() && stream.Tell() == json.size()) return;
    if (builder.tooLarge()) {
        throw InputError(
            "the JSON is larger than encode reads: 2^32 values or bytes of strings, or a string, "
            "array or object of 2^29 bytes, elements or members");
    }
    std::string message = nlohmannMessage(json);
    if (message.empty() && !result.IsError()) {
        // The reader takes a zero byte for the end of the text.
        message = "a zero byte at byte " + std::to_string(stream.Tell()) + " after the value";
    } else if (message.empty()) {
        message =
            builder.notUtf8()
                ? std::string("a string is not UTF-8 (an escaped surrogate pairs with nothing)")
                : std::string(rapidjson::GetParseError_En(result.Code())) + " (byte " +
                      std::to_string(result.Offset()) + ")";
    }
    throw InputError("invalid JSON: " + message);
}

std::string_view JsonDocument::Value::text() const {
    const Node& n = node();
    if (n.isContainer() || (n.kind() != Kind::kString && n.kind() != Kind::kNumber)) return {};
    return std::string_view(mDocument->mBytes.data() + n.place, n.size());
}

std::string JsonDocument::Value::describe(size_t limit) const {
    std::string out;
    describeInto(out, limit);
    if (out.size() > limit) out = out.substr(0, limit) + "...";
    return out;
}

// Stops adding once `out` holds more than `limit` bytes, so that its depth
// of calls stays below `limit`.
void JsonDocument::Value::describeInto(std::string& out, size_t limit) const {
    if (out.size() > limit) return;
    switch (kind()) {
        case Kind::kNull: out += "null"; return;
        case Kind::kFalse: out += "false"; return;
        case Kind::kTrue: out += "true"; return;
        case Kind::kNumber: out += text(); return;
        case Kind::kString: out += nlohmann::json(std::string(text())).dump(); return;
        case Kind::kArray: {
            out += '[';
            bool first = true;
            forEachElement([&](const Value& e) {
                if (!first) out += ',';
                first = false;
                e.describeInto(out, limit);
            });
            out += ']';
            return;
        }
        case Kind::kObject: {
            out += '{';
            bool first = true;
            forEachMember([&](const Member& m) {
                if (out.size() > limit) return;
                if (!first) out += ',';
                first = false;
                out += nlohmann::json(std::string(m.name)).dump();
                out += ':';
                m.value.describeInto(out, limit);
            });
            out += '}';
            return;
        }
    }
}

}  // namespace rivo_tool
