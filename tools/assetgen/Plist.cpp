/*
 * Holds plist data as a tree of nodes and writes it out as XML. The factory functions create
 * nodes, set and push link them through shared pointers, and plistToXml walks the tree recursively
 * between a fixed header and footer. Scalars of every kind are kept as text, so writing mostly
 * means choosing the tag.
 */
#include "Plist.h"

namespace {

// Appends to out rather than returning strings, so the whole tree grows one buffer. Depth is the
// number of leading tabs.
void writeNode(const PlistNode& node, int depth, std::string& out) {
    const std::string indent(depth, '\t');
    switch (node.kind) {
    case PlistNode::Kind::String:
        out += indent + "<string>" + xmlEscape(node.text) + "</string>\n";
        break;
    case PlistNode::Kind::Integer:
        // Number text goes out unescaped, so it must already be a plain number, as integer() makes
        // it.
        out += indent + "<integer>" + node.text + "</integer>\n";
        break;
    case PlistNode::Kind::Real:
        out += indent + "<real>" + node.text + "</real>\n";
        break;
    case PlistNode::Kind::Bool:
        out += indent + (node.text == "1" ? "<true/>\n" : "<false/>\n");
        break;
    case PlistNode::Kind::Array:
        if (node.items.empty()) {
            out += indent + "<array/>\n";
            break;
        }
        out += indent + "<array>\n";
        for (const auto& item : node.items) writeNode(*item, depth + 1, out);
        out += indent + "</array>\n";
        break;
    case PlistNode::Kind::Dict:
        if (node.entries.empty()) {
            out += indent + "<dict/>\n";
            break;
        }
        out += indent + "<dict>\n";
        for (const auto& [key, value] : node.entries) {
            // Key and value both sit one level below the dictionary, each key directly before its
            // value as the format demands.
            out += indent + "\t<key>" + xmlEscape(key) + "</key>\n";
            writeNode(*value, depth + 1, out);
        }
        out += indent + "</dict>\n";
        break;
    }
}

}  // namespace

// Sets no kind, so it relies on a new node being a String by default.
std::shared_ptr<PlistNode> PlistNode::string(std::string value) {
    auto node = std::make_shared<PlistNode>();
    node->text = std::move(value);
    return node;
}

std::shared_ptr<PlistNode> PlistNode::integer(long long value) {
    auto node = std::make_shared<PlistNode>();
    node->kind = Kind::Integer;
    node->text = std::to_string(value);
    return node;
}

std::shared_ptr<PlistNode> PlistNode::boolean(bool value) {
    auto node = std::make_shared<PlistNode>();
    node->kind = Kind::Bool;
    node->text = value ? "1" : "0";
    return node;
}

std::shared_ptr<PlistNode> PlistNode::array() {
    auto node = std::make_shared<PlistNode>();
    node->kind = Kind::Array;
    return node;
}

std::shared_ptr<PlistNode> PlistNode::dict() {
    auto node = std::make_shared<PlistNode>();
    node->kind = Kind::Dict;
    return node;
}

// A known key keeps its place and gets the new value: setting a, b, then a again still writes a
// first. The search is linear, which keeps entries in insertion order.
PlistNode& PlistNode::set(const std::string& key, std::shared_ptr<PlistNode> value) {
    for (auto& entry : entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return *this;
        }
    }
    entries.emplace_back(key, std::move(value));
    return *this;
}

PlistNode& PlistNode::set(const std::string& key, const std::string& value) {
    return set(key, string(value));
}

// The pointer must not be null, since writeNode dereferences every item.
PlistNode& PlistNode::push(std::shared_ptr<PlistNode> value) {
    items.push_back(std::move(value));
    return *this;
}

// Works in one pass, so the ampersands it inserts are not escaped again. Quotes stay as they are,
// because the result is used only between tags, and UTF-8 bytes pass through unchanged.
std::string xmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string plistToXml(const PlistNode& root) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    writeNode(root, 0, out);
    out += "</plist>\n";
    return out;
}
