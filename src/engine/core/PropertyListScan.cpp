/*
 * Checks raw property list text for excessive nesting and NUL characters before a parser sees it;
 * for binary lists also for broken structure, cycles and excessive expansion. problem() picks the
 * XML or the binary check by the first bytes. XML is scanned tag by tag with a depth counter,
 * while BinaryList validates the trailer and then walks the object graph from the top object. Each
 * check returns null when it finds nothing, or a fixed text with the reason.
 */
#include "engine/core/PropertyListScan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool startsWithAt(const std::string& text, std::size_t at, const char* word) {
    // The position may equal the text's size but not exceed it, or compare throws. A shorter
    // remainder simply does not match.
    return text.compare(at, std::strlen(word), word) == 0;
}

// The tag name ends here: "<dict>", "<dict/>" and "<dict attr>" all open a dictionary.
bool tagEnds(const std::string& text, std::size_t at) {
    return at >= text.size() || text[at] == '>' || text[at] == '/' || text[at] == ' ' || text[at] == '\t' ||
           text[at] == '\r' || text[at] == '\n';
}

// The container tag starting at '<' (0 when it is none): +1 opening, -1 closing, 0 empty element.
int containerStep(const std::string& text, std::size_t at) {
    bool closing = at + 1 < text.size() && text[at + 1] == '/';
    std::size_t name = at + (closing ? 2 : 1);
    std::size_t length = 0;
    if (startsWithAt(text, name, "dict")) length = 4;
    else if (startsWithAt(text, name, "array")) length = 5;
    // The end test keeps longer names out: "<dictionary>" starts with "dict" but is no container.
    if (length == 0 || !tagEnds(text, name + length)) return 0;
    if (closing) return -1;
    std::size_t close = text.find('>', name + length);
    // A slash just before '>' means the element closes itself, as in "<dict/>", and adds no depth.
    bool empty = close != std::string::npos && close > 0 && text[close - 1] == '/';
    return empty ? 0 : 1;
}

// Reading a binary property list ("bplist00"): a 32-byte trailer gives the sizes of the offset
// table entries and object references, the object count, the top object and the table's place.
class BinaryList {
public:
    // Keeps a pointer into the text, which must outlive this object.
    explicit BinaryList(const std::string& text)
        : data_(reinterpret_cast<const std::uint8_t*>(text.data())), size_(text.size()) {}

    const char* problem() {
        // Room for header and trailer is required first, so that size_ - 32 cannot wrap in the
        // later checks.
        if (size_ < 8 + 32) return "truncated binary property list";
        const std::uint8_t* trailer = data_ + size_ - 32;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        std::uint64_t count = big(trailer + 8, 8), top = big(trailer + 16, 8), table = big(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return "malformed binary property list";
        // The offset table lies between the header and the trailer and holds count entries.
        if (count == 0 || top >= count || table < 8 || table > size_ - 32 || (size_ - 32 - table) / offsetSize_ < count)
            return "malformed binary property list";
        table_ = table;
        count_ = count;
        return walk(top);
    }

private:
    struct Object {
        std::uint8_t kind = 0;
        std::vector<std::uint64_t> children;
    };
    // Open objects are on the walk's stack; Done ones have their height and value count stored.
    enum State : std::uint8_t { Unseen, Open, Done };

    static std::uint64_t big(const std::uint8_t* p, unsigned n) {
        std::uint64_t v = 0;
        // Most significant byte first: 01 00 gives 256. At most 8 bytes fit the result.
        for (unsigned i = 0; i < n; ++i) v = v << 8 | p[i];
        return v;
    }

    // True when n bytes from at lie before the trailer. Subtracting instead of adding at + n keeps
    // huge values from wrapping.
    bool has(std::uint64_t at, std::uint64_t n) const { return at <= size_ - 32 && n <= size_ - 32 - at; }

    // The element count that follows a marker: its low nibble, or an integer object after it.
    bool countAt(std::uint64_t& at, std::uint8_t marker, std::uint64_t& count) const {
        count = marker & 0x0f;
        // Marker 0x53 means 3 elements. 0x5f is followed by an integer object: 0x10 0x14 gives one
        // byte, 20, and at moves on by 2.
        if (count != 0x0f) return true;
        if (!has(at, 1) || (data_[at] & 0xf0) != 0x10) return false;
        unsigned bytes = 1u << (data_[at] & 0x0f);
        if (bytes > 8 || !has(at + 1, bytes)) return false;
        count = big(data_ + at + 1, bytes);
        at += 1 + bytes;
        return true;
    }

    // Reads object index's marker; collects a container's references and checks a text's characters.
    const char* read(std::uint64_t index, Object& object) const {
        // Needs index < count_, which is checked for the top object and for each reference, so the
        // table entry lies within the data.
        std::uint64_t at = big(data_ + table_ + index * offsetSize_, offsetSize_);
        if (!has(at, 1)) return "malformed binary property list";
        std::uint8_t marker = data_[at++];
        object.kind = marker >> 4;
        std::uint64_t count = 0;
        switch (object.kind) {
        case 0x5: // ASCII text
        case 0x7: // UTF-8 text
            if (!countAt(at, marker, count) || !has(at, count)) return "malformed binary property list";
            if (std::memchr(data_ + at, 0, count)) return "a text holds a NUL character";
            return nullptr;
        case 0x6: // UTF-16 text
            // Testing count against the size first keeps count * 2 from wrapping.
            if (!countAt(at, marker, count) || count > size_ || !has(at, count * 2)) return "malformed binary property list";
            // Only a pair of zero bytes is a NUL; 'A' is 00 41 and passes.
            for (std::uint64_t i = 0; i < count; ++i)
                if (data_[at + 2 * i] == 0 && data_[at + 2 * i + 1] == 0) return "a text holds a NUL character";
            return nullptr;
        case 0xa: // array
        case 0xc: // set
        case 0xd: { // dictionary: the keys' references, then the values'
            if (!countAt(at, marker, count)) return "malformed binary property list";
            std::uint64_t refs = object.kind == 0xd ? count * 2 : count;
            // Checked before the reserve, so the memory asked for is bounded by the file's size. A
            // dictionary of 3 entries has 6 references.
            if (count > size_ || !has(at, refs * refSize_)) return "malformed binary property list";
            object.children.reserve(refs);
            for (std::uint64_t i = 0; i < refs; ++i) {
                std::uint64_t child = big(data_ + at + i * refSize_, refSize_);
                // The walk uses children as array indexes without a further check.
                if (child >= count_) return "malformed binary property list";
                object.children.push_back(child);
            }
            return nullptr;
        }
        default:
            return nullptr;
        }
    }

    // Depth-first without recursion; each object is read once and remembers its height and the
    // number of values it expands to.
    const char* walk(std::uint64_t top) {
        std::vector<State> state(count_, Unseen);
        std::vector<int> height(count_, 0);
        std::vector<long long> values(count_, 1);
        struct Frame {
            std::uint64_t index;
            Object object;
            std::size_t next = 0;
        };
        std::vector<Frame> stack;
        // Marks the object and pushes it before reading, so that its references land in the frame
        // on the stack.
        auto open = [&](std::uint64_t index) -> const char* {
            state[index] = Open;
            stack.push_back(Frame{index, {}, 0});
            return read(index, stack.back().object);
        };
        if (const char* why = open(top)) return why;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next < frame.object.children.size()) {
                std::uint64_t child = frame.object.children[frame.next++];
                // Meeting an object still on the stack is a cycle. A Done object is merely shared
                // and is not walked again.
                if (state[child] == Open) return "a binary property list refers to itself";
                if (state[child] == Unseen) {
                    // The stack may hold kMaxDepth containers plus one leaf; the height check
                    // below refuses a container in that last place.
                    if (static_cast<int>(stack.size()) > PropertyListScan::kMaxDepth) return "nested too deeply";
                    if (const char* why = open(child)) return why;
                }
                // open() may have moved the stack's storage, so the frame reference must be
                // fetched anew.
                continue;
            }
            bool container = frame.object.kind == 0xa || frame.object.kind == 0xc || frame.object.kind == 0xd;
            int own = 0;
            long long sum = 1;
            // Every child is Done by now, so its height and value count are final.
            for (std::uint64_t child : frame.object.children) {
                own = std::max(own, height[child]);
                // Shared objects count once per reference: a leaf is 1, an array listing it twice
                // 3, an array listing that twice 7. Capping just above the limit prevents overflow
                // yet still shows the excess.
                sum = std::min(PropertyListScan::kMaxValues + 1, sum + values[child]);
            }
            height[frame.index] = container ? own + 1 : 0;
            values[frame.index] = sum;
            // Catches depth the stack cannot show, when a Done subtree is reached again from
            // deeper down.
            if (height[frame.index] > PropertyListScan::kMaxDepth) return "nested too deeply";
            if (sum > PropertyListScan::kMaxValues) return "too many values";
            state[frame.index] = Done;
            stack.pop_back();
        }
        return nullptr;
    }

    const std::uint8_t* data_;
    std::uint64_t size_;
    unsigned offsetSize_ = 0, refSize_ = 0;
    std::uint64_t table_ = 0, count_ = 0;
};

} // namespace

const char* PropertyListScan::problem(const std::string& text) {
    return text.compare(0, 6, "bplist") == 0 ? binaryProblem(text) : xmlProblem(text);
}

const char* PropertyListScan::xmlProblem(const std::string& text) {
    if (text.find('\0') != std::string::npos) return "a text holds a NUL character";
    int depth = 0;
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        // "<array><dict/></array>" runs 1, 1, 0. Stopping at zero keeps stray closing tags from
        // offsetting later nesting.
        depth = std::max(0, depth + containerStep(text, at));
        if (depth > kMaxDepth) return "nested too deeply";
    }
    return nullptr;
}

const char* PropertyListScan::binaryProblem(const std::string& text) { return BinaryList(text).problem(); }
