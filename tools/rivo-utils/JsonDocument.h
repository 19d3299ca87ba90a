// The JSON that encode reads: a document parsed whole by RapidJSON's reader
// into a flat array of small nodes, with every number kept as the text it
// was written in, so that integers of 64 bits and floats are read from their
// own digits, never through a double.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rivo_tool {

class JsonDocument {
public:
    enum class Kind : uint32_t { kNull, kFalse, kTrue, kNumber, kString, kArray, kObject };

    // Parses `json`, one JSON value with nothing but white space after it, in
    // UTF-8 (a string may not hold an escaped surrogate that pairs with
    // nothing). `json` need not outlive the document. Throws InputError
    // "invalid JSON: <what and where>" for anything else.
    explicit JsonDocument(std::string_view json);
    // Its values point back to it.
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    class Value;
    // A member of an object: its name and its value.
    struct Member;

    Value root() const;

private:
    friend class Value;
    // 8 bytes: a map's JSON makes about one node per 6 to 8 bytes.
    struct Node {
        static constexpr unsigned kSizeBits = 29;
        static constexpr uint32_t kMaxSize = (uint32_t{1} << kSizeBits) - 1;

        // kString, kNumber: where the bytes start in mBytes; kArray, kObject:
        // the index after the node and all nodes inside it.
        uint32_t place;
        // The kind in the top three bits; below them, kString and kNumber:
        // the bytes' number; kArray, kObject: the elements' or members'.
        uint32_t kindAndSize;

        Kind kind() const { return static_cast<Kind>(kindAndSize >> kSizeBits); }
        uint32_t size() const { return kindAndSize & kMaxSize; }
        bool isContainer() const { return kind() == Kind::kArray || kind() == Kind::kObject; }
    };
    // The index after node `index` and all nodes inside it.
    uint32_t endOf(uint32_t index) const {
        return mNodes[index].isContainer() ? mNodes[index].place : index + 1;
    }
    class Builder;

    std::vector<Node> mNodes;  // in document order; an object's members as name, value
    std::string mBytes;        // the strings and number texts, each followed by a zero byte
};

class JsonDocument::Value {
public:
    Kind kind() const { return node().kind(); }
    bool isString() const { return kind() == Kind::kString; }
    bool isNumber() const { return kind() == Kind::kNumber; }
    bool isArray() const { return kind() == Kind::kArray; }
    bool isObject() const { return kind() == Kind::kObject; }
    bool isBoolean() const { return kind() == Kind::kTrue || kind() == Kind::kFalse; }

    // A string's bytes, or a number's text as written ("-1", "1.5e3"); both
    // are followed by a zero byte. Empty for the other kinds.
    std::string_view text() const;
    // The number of elements of an array or members of an object; 0 otherwise.
    size_t size() const { return node().isContainer() ? node().size() : 0; }

    // The value as JSON on one line, cut after `limit` bytes with "..." (for
    // messages).
    std::string describe(size_t limit = 40) const;

    // Walks the elements of an array or the members of an object in the
    // order they were written (nothing for other kinds).
    template <typename F>
    void forEachElement(F f) const;
    template <typename F>
    void forEachMember(F f) const;

private:
    friend class JsonDocument;
    Value(const JsonDocument* document, uint32_t index) : mDocument(document), mIndex(index) {}
    const Node& node() const { return mDocument->mNodes[mIndex]; }
    void describeInto(std::string& out, size_t limit) const;

    const JsonDocument* mDocument;
    uint32_t mIndex;
};

struct JsonDocument::Member {
    std::string_view name;
    Value value;
};

inline JsonDocument::Value JsonDocument::root() const { return Value(this, 0); }

template <typename F>
void JsonDocument::Value::forEachElement(F f) const {
    if (!isArray()) return;
    for (uint32_t i = mIndex + 1; i != node().place; i = mDocument->endOf(i)) {
        f(Value(mDocument, i));
    }
}

template <typename F>
void JsonDocument::Value::forEachMember(F f) const {
    if (!isObject()) return;
    for (uint32_t i = mIndex + 1; i != node().place; i = mDocument->endOf(i + 1)) {
        f(Member{Value(mDocument, i).text(), Value(mDocument, i + 1)});
    }
}

}  // namespace rivo_tool
