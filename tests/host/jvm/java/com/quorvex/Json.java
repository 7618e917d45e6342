package com.quorvex;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

// The little JSON the stand-in host reads and writes: objects become maps, arrays lists,
// numbers doubles. Malformed text throws IllegalArgumentException.
final class Json {
    private final String text;
    private int at;

    private Json(String text) {
        this.text = text;
    }

    static Object parse(String text) {
        Json reader = new Json(text);
        Object value = reader.value();
        reader.space();
        if (reader.at != text.length()) throw new IllegalArgumentException("text after the JSON value");
        return value;
    }

    static String quote(String value) {
        StringBuilder out = new StringBuilder("\"");
        for (char c : value.toCharArray()) {
            switch (c) {
                case '"': out.append("\\\""); break;
                case '\\': out.append("\\\\"); break;
                case '\n': out.append("\\n"); break;
                case '\r': out.append("\\r"); break;
                case '\t': out.append("\\t"); break;
                default:
                    if (c < 0x20) out.append(String.format("\\u%04x", (int) c));
                    else out.append(c);
            }
        }
        return out.append('"').toString();
    }

    // The text member of an object, "" when absent or not a text.
    static String text(Object object, String key) {
        Object value = object instanceof Map ? ((Map<?, ?>) object).get(key) : null;
        return value instanceof String ? (String) value : "";
    }

    private void space() {
        while (at < text.length() && Character.isWhitespace(text.charAt(at))) at++;
    }

    private char next() {
        if (at >= text.length()) throw new IllegalArgumentException("JSON ends early");
        return text.charAt(at++);
    }

    private Object value() {
        space();
        char c = next();
        switch (c) {
            case '{': return object();
            case '[': return array();
            case '"': return string();
            case 't': return word("rue", Boolean.TRUE);
            case 'f': return word("alse", Boolean.FALSE);
            case 'n': return word("ull", null);
            default:
                at--;
                return number();
        }
    }

    private Object word(String rest, Object value) {
        if (!text.startsWith(rest, at)) throw new IllegalArgumentException("bad JSON word at " + at);
        at += rest.length();
        return value;
    }

    private Map<String, Object> object() {
        Map<String, Object> map = new LinkedHashMap<>();
        space();
        if (at < text.length() && text.charAt(at) == '}') {
            at++;
            return map;
        }
        while (true) {
            space();
            if (next() != '"') throw new IllegalArgumentException("JSON key expected at " + at);
            String key = string();
            space();
            if (next() != ':') throw new IllegalArgumentException("':' expected at " + at);
            map.put(key, value());
            space();
            char c = next();
            if (c == '}') return map;
            if (c != ',') throw new IllegalArgumentException("',' expected at " + at);
        }
    }

    private List<Object> array() {
        List<Object> list = new ArrayList<>();
        space();
        if (at < text.length() && text.charAt(at) == ']') {
            at++;
            return list;
        }
        while (true) {
            list.add(value());
            space();
            char c = next();
            if (c == ']') return list;
            if (c != ',') throw new IllegalArgumentException("',' expected at " + at);
        }
    }

    private String string() {
        StringBuilder out = new StringBuilder();
        while (true) {
            char c = next();
            if (c == '"') return out.toString();
            if (c != '\\') {
                out.append(c);
                continue;
            }
            char e = next();
            switch (e) {
                case 'n': out.append('\n'); break;
                case 'r': out.append('\r'); break;
                case 't': out.append('\t'); break;
                case 'b': out.append('\b'); break;
                case 'f': out.append('\f'); break;
                case 'u':
                    if (at + 4 > text.length()) throw new IllegalArgumentException("short \\u escape");
                    out.append((char) Integer.parseInt(text.substring(at, at + 4), 16));
                    at += 4;
                    break;
                default: out.append(e);
            }
        }
    }

    private Double number() {
        int start = at;
        while (at < text.length() && "+-0123456789.eE".indexOf(text.charAt(at)) >= 0) at++;
        if (start == at) throw new IllegalArgumentException("bad JSON at " + at);
        return Double.valueOf(text.substring(start, at));
    }
}
