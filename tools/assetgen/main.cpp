// assetgen: draws, packs and writes every picture, sound and content file of the game.
//
//   assetgen --assets DIR --out DIR          generate DIR/res and DIR/assets
//   assetgen --contact-sheet NAME.plist OUT.png [NAME-PART]
//                                            lay out a sheet's frames (those whose name holds
//                                            NAME-PART) with their names
//   assetgen --board-preview SHEET-DIR OUT.png  a board laid out from play.plist
#include <plist/plist.h>
#include <zip.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "Art.h"
#include "Content.h"
#include "Manifest.h"
#include "Sounds.h"
#include "SpriteSheet.h"

namespace fs = std::filesystem;

namespace {

// generate hands this one rate to both synthesise and encodeMp3. If the two calls used different
// rates, a sound would play back at the wrong pitch and length.
constexpr int kSoundRate = 22050;
// packSheet works to its own limit, kMaxWidth in SpriteSheet.cpp, which is also 4096. Change the
// two together, or sheets will be packed to one limit and checked against the other.
constexpr int kMaxTextureSide = 4096;  // the largest texture the engine loads
// These three are relative to the "assets" directory below the output directory, not to the output
// directory itself, so the sheets end up in OUT/assets/assets/ver1.5 and the event pictures in
// OUT/assets/event/ver1.2.
const char* kServerDir = "assets/ver1.5";
const char* kEventDir = "event/ver1.2";
const char* kProfileDir = "profile";  // the simulated friends' pictures

// Returns the bytes unchanged, without line-end translation. A file that cannot be opened gives an
// empty string, the same as an empty file, so a caller that must tell them apart checks for
// existence first, as copyFonts does.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Creates missing parent directories, then compares the whole old content with the new before it
// opens the file, because opening with trunc would already destroy the old bytes.
bool writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // Unchanged files keep their time, so nothing downstream rebuilds for nothing.
    if (fs::exists(path) && readFile(path) == bytes) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A zip of the named files with fixed dates, so the same inputs give the same archive.
bool writeZip(const fs::path& zipPath, const fs::path& dir, const std::vector<std::string>& names) {
    // The archive is built beside its final place and then goes through writeFile, so an archive
    // with the same bytes as the last one keeps its time too. The names are relative to dir and
    // also become the entry names.
    const fs::path temp = zipPath.string() + ".tmp";
    zipFile zf = zipOpen64(temp.string().c_str(), APPEND_STATUS_CREATE);
    if (!zf) return false;
    bool ok = true;
    for (const auto& name : names) {
        const std::string bytes = readFile(dir / name);
        zip_fileinfo info;
        // Clearing the whole struct matters for repeatable output: the time of day and the
        // attribute fields would otherwise hold whatever was on the stack. Months count from zero,
        // so tm_mon = 0 with tm_mday = 1 is the first of January.
        std::memset(&info, 0, sizeof info);
        info.tmz_date.tm_year = 2024;
        info.tmz_date.tm_mon = 0;
        info.tmz_date.tm_mday = 1;
        // Once a step fails, ok stays false and the short-circuit skips the remaining zip calls,
        // for this entry and for those after it.
        ok = ok && zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6,
                                         bytes.size() >= 0xffffffffu) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zf, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    }
    // zipClose stands on the left of && so that it runs even after a failure; with the operands
    // swapped, a failed entry would leave the archive open. It has to come before the temporary
    // file is read back, since it writes the central directory.
    ok = zipClose(zf, nullptr) == ZIP_OK && ok;
    if (ok) ok = writeFile(zipPath, readFile(temp));
    fs::remove(temp);
    return ok;
}

// The source size is set from the full canvas before any trimming. trimFrame changes width,
// height, trimX and trimY but leaves the source size alone, and sheetPlistXml needs both to work
// out the offset.
SheetFrame frameFromCanvas(const PictureSpec& pic, const Canvas& canvas) {
    SheetFrame f;
    f.name = pic.name;
    f.width = f.sourceWidth = canvas.width();
    f.height = f.sourceHeight = canvas.height();
    f.rgba = canvas.rgba();
    // Large overlays that are mostly empty keep only their visible part.
    return pic.param("trim") == "1" ? trimFrame(f) : f;
}

// Each line of fonts.txt is "name source"; further words are ignored, and blank lines and lines
// starting with # are skipped. The source is used as a path as it stands, not relative to the
// assets directory. A missing font or licence is recorded as an error and the rest is still
// copied.
bool copyFonts(const fs::path& assets, const fs::path& fontsOut, std::vector<std::string>& errors) {
    std::istringstream in(readFile(assets / "fonts.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name, source;
        if (!(words >> name >> source) || name[0] == '#') continue;
        if (!fs::exists(source)) {
            errors.push_back("font source missing: " + source);
            continue;
        }
        writeFile(fontsOut / name, readFile(source));
    }
    const fs::path licence = "/usr/share/doc/fonts-nanum/copyright";
    if (fs::exists(licence)) writeFile(fontsOut / "LICENSE-fonts-nanum.txt", readFile(licence));
    else errors.push_back("font licence missing: " + licence.string());
    return true;
}

// The web pages the settings open (community, customer mail form), served with the asset tree.
void copyPages(const fs::path& pages, const fs::path& served, std::vector<std::string>& errors) {
    std::error_code ec;
    // The error_code forms make a missing directory or a failed step end the loop with ec set
    // instead of throwing. Paths are kept relative to pages, so pages/a/b.html becomes
    // served/a/b.html.
    for (fs::recursive_directory_iterator it(pages, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) writeFile(served / fs::relative(it->path(), pages), readFile(it->path()));
    if (ec) errors.push_back("web pages: " + ec.message());
}

// Runs the whole build and gathers problems in errors instead of stopping at the first, so one run
// shows them all. The order matters at the end: the sheets are written before the digests go into
// config.plist, and both before writeZip, which reads its entries back from serverDir.
int generate(const fs::path& assets, const fs::path& out) {
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::string> errors;
    const auto specs = loadManifest((assets / "manifest.txt").string(), errors);
    const fs::path serverDir = out / "assets" / kServerDir, resDir = out / "res";

    // Pictures are drawn on all cores, one sheet (or the plain files) at a time, so only one sheet's
    // pictures are in memory at once; everything after drawing runs in manifest order, so the
    // output does not depend on the threads.
    std::vector<bool> skip(specs.size(), false), reported(specs.size(), false);
    std::set<std::string> seen;
    // The first entry with a name wins. Later ones are left out of every sheet and file but still
    // reported, which makes the run return 1.
    for (size_t i = 0; i < specs.size(); ++i)
        if (!seen.insert(specs[i].name).second) {
            skip[i] = true;
            errors.push_back("manifest line " + std::to_string(specs[i].line) + ": " + specs[i].name + " appears twice");
        }
    // Any place other than these three words is taken as a sheet stem, so a misspelt "event"
    // quietly starts a new sheet of that name. Keep the list in step with the branches that write
    // the files below.
    auto isFile = [](const std::string& place) { return place == "event" || place == "res" || place == "profile"; };
    std::map<std::string, std::vector<size_t>> sheetPictures;  // stem -> entry indices, in manifest order
    std::vector<size_t> filePictures;
    for (size_t i = 0; i < specs.size(); ++i) {
        if (skip[i]) continue;
        bool file = false;
        for (const auto& place : specs[i].places) {
            if (isFile(place)) file = true;
            else sheetPictures[place].push_back(i);
        }
        if (file) filePictures.push_back(i);
    }
    // hardware_concurrency may return 0 when the count is unknown; the lower bound then still
    // gives one worker.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    // One result slot per picture. A non-empty error marks a failed drawing, and the code below
    // tests only that, so it relies on drawPicture setting the text when it returns false. On
    // success either png or frame is filled, depending on asFiles.
    struct Drawn {
        std::string error;
        SheetFrame frame;
        std::string png;
    };
    // Draws the pictures (as sheet frames, or as PNG files) and reports each failure once.
    auto drawAll = [&](const std::vector<size_t>& indices, bool asFiles) {
        std::vector<Drawn> drawn(indices.size());
        // The workers share this counter. Each next++ hands out a different index, and a worker
        // writes only to drawn[k] for the indices it took, so the results need no lock and stay in
        // the order of indices whichever thread finishes first.
        std::atomic<size_t> next{0};
        auto drawSome = [&] {
            for (size_t k; (k = next++) < indices.size();) {
                const PictureSpec& pic = specs[indices[k]];
                Canvas canvas(pic.width, pic.height);
                if (!drawPicture(canvas, pic, drawn[k].error)) continue;
                if (asFiles) drawn[k].png = canvas.pngBytes();
                else drawn[k].frame = frameFromCanvas(pic, canvas);
            }
        };
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < std::min<size_t>(threads, std::max<size_t>(1, indices.size())); ++t)
            workers.emplace_back(drawSome);
        for (auto& worker : workers) worker.join();
        // This runs after the joins, on the calling thread alone, so errors and the packed bits of
        // reported need no lock. A picture listed for two sheets, or for a sheet and a file, is
        // drawn once for each and would fail each time; reported keeps the second message out.
        for (size_t k = 0; k < indices.size(); ++k) {
            if (drawn[k].error.empty() || reported[indices[k]]) continue;
            reported[indices[k]] = true;
            errors.push_back("manifest line " + std::to_string(specs[indices[k]].line) + ": " + drawn[k].error);
        }
        return drawn;
    };

    {
        std::vector<Drawn> files = drawAll(filePictures, true);
        for (size_t k = 0; k < filePictures.size(); ++k) {
            if (!files[k].error.empty()) continue;
            const PictureSpec& pic = specs[filePictures[k]];
            for (const auto& place : pic.places) {
                if (place == "event") writeFile(out / "assets" / kEventDir / pic.name, files[k].png);
                else if (place == "res") writeFile(resDir / pic.name, files[k].png);
                else if (place == "profile") writeFile(out / "assets" / kProfileDir / pic.name, files[k].png);
            }
        }
    }

    struct PackedSheet {
        std::string stem, plist, pvr;
        int width = 0, height = 0;
        size_t frames = 0;
    };
    // A sheet is packed and compressed while the next one is drawn (two sheets in memory at most).
    std::vector<PackedSheet> packed(sheetPictures.size());
    std::thread packer;
    size_t next = 0;
    for (const auto& [stem, indices] : sheetPictures) {
        std::vector<Drawn> drawn = drawAll(indices, false);
        // Pictures that failed to draw are left out, and the sheet is still built from the others.
        std::vector<SheetFrame> frames;
        for (auto& d : drawn)
            if (d.error.empty()) frames.push_back(std::move(d.frame));
        drawn.clear();
        // The previous sheet was being packed while drawAll ran above. Waiting here keeps one
        // packer at a time, and assigning to a std::thread that is still joinable would end the
        // program.
        if (packer.joinable()) packer.join();
        // The slot is chosen here on the calling thread, and the stem is copied and the frames
        // moved into the lambda, so the packer does not touch the loop's variables. The lambda is
        // mutable so that it can move the frames on into packSheet.
        packer = std::thread([target = &packed[next++], name = stem, frames = std::move(frames)]() mutable {
            const SpriteSheet sheet = packSheet(name, std::move(frames));
            *target = {name, sheetPlistXml(sheet), pvrCczBytes(sheet.width, sheet.height, sheet.rgba), sheet.width,
                       sheet.height, sheet.frames.size()};
        });
    }
    if (packer.joinable()) packer.join();
    std::vector<SheetDigest> digests;
    std::vector<std::string> zipNames;
    for (const auto& sheet : packed) {
        writeFile(serverDir / (sheet.stem + ".plist"), sheet.plist);
        writeFile(serverDir / (sheet.stem + ".pvr.ccz"), sheet.pvr);
        // The digests are taken from the same strings that were just written, so they match the
        // files on disk and the entries in the archive.
        digests.push_back({sheet.stem, md5Hex(sheet.plist), md5Hex(sheet.pvr)});
        // Can happen when no width up to 4096 gives a height within 4096: packSheet then uses the
        // full width and lets the height run over. The sheet is written all the same, and the
        // error makes the run return 1.
        if (sheet.width > kMaxTextureSide || sheet.height > kMaxTextureSide)
            errors.push_back(sheet.stem + ".plist is " + std::to_string(sheet.width) + "x" + std::to_string(sheet.height) +
                             ", above the " + std::to_string(kMaxTextureSide) +
                             " pixels a texture may have: move pictures to another sheet");
        zipNames.push_back(sheet.stem + ".plist");
        zipNames.push_back(sheet.stem + ".pvr.ccz");
        std::printf("assetgen: %-22s %4zu frames, %dx%d\n", (sheet.stem + ".plist").c_str(), sheet.frames, sheet.width,
                    sheet.height);
    }

    auto content = parseContentTables(readFile(assets / "content.txt"), errors);
    addAssetList(*content, digests);
    writeFile(serverDir / "config.plist", plistToXml(*content));
    // Placed in front so that config.plist is the first entry of the archive, ahead of the sheets.
    zipNames.insert(zipNames.begin(), "config.plist");
    if (!writeZip(serverDir / "assets.zip", serverDir, zipNames)) errors.push_back("cannot write assets.zip");

    writeFile(resDir / "status.plist", plistToXml(*defaultStatus()));
    writeFile(resDir / "agree.plist",
              plistToXml(*agreeDictionary(readFile(assets / "agree" / "service.txt"),
                                          readFile(assets / "agree" / "information.txt"))));
    const auto sounds = parseSounds(readFile(assets / "sounds.txt"), errors);
    for (const auto& sound : sounds) {
        const auto samples = synthesise(sound, kSoundRate);
        if (samples.empty()) {
            errors.push_back("sound " + sound.file + ": unknown recipe " + sound.recipe);
            continue;
        }
        writeFile(resDir / sound.file, encodeMp3(samples, kSoundRate));
    }
    copyFonts(assets, resDir / "fonts", errors);
    copyPages(assets / "pages", out / "assets", errors);

    for (const auto& e : errors) std::fprintf(stderr, "assetgen: %s\n", e.c_str());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("assetgen: %zu pictures, %zu sheets, %zu sounds in %.1f s\n", specs.size(), packed.size(),
                sounds.size(), seconds);
    // Files that could be made have been written even when this returns 1.
    return errors.empty() ? 0 : 1;
}

// --- the viewer ----------------------------------------------------------------------------

struct ViewFrame {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
    int sourceX = 0, sourceY = 0, sourceW = 0, sourceH = 0;  // where the rectangle lies in its picture
};

// Reads what sheetPlistXml writes. It returns false only when the root is not a dictionary;
// without a "frames" dictionary the list just stays empty. Strings and keys from libplist are
// copies to be freed here, while the nodes from plist_dict_get_item belong to root and go with
// plist_free.
bool readSheetFrames(const std::string& xml, std::vector<ViewFrame>& frames, std::string& texture) {
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    if (!root || plist_get_node_type(root) != PLIST_DICT) return false;
    plist_t dict = plist_dict_get_item(root, "frames");
    plist_t meta = plist_dict_get_item(root, "metadata");
    if (meta) {
        plist_t name = plist_dict_get_item(meta, "textureFileName");
        char* value = nullptr;
        if (name && plist_get_node_type(name) == PLIST_STRING) plist_get_string_val(name, &value);
        if (value) texture = value;
        free(value);
    }
    plist_dict_iter it = nullptr;
    if (dict) plist_dict_new_iter(dict, &it);
    while (it) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dict, it, &key, &value);
        // libplist signals the end of the dictionary with a null key.
        if (!key) break;
        // Gives an empty string for a missing or non-string item, so the sscanf calls below match
        // nothing and leave the fields at 0.
        auto textOf = [&](const char* name) {
            plist_t item = plist_dict_get_item(value, name);
            char* text = nullptr;
            if (item && plist_get_node_type(item) == PLIST_STRING) plist_get_string_val(item, &text);
            std::string out = text ? text : "";
            free(text);
            return out;
        };
        ViewFrame f;
        f.name = key;
        int ignored = 0;
        std::sscanf(textOf("sourceColorRect").c_str(), "{{%d,%d},{%d,%d}}", &f.sourceX, &f.sourceY, &ignored, &ignored);
        std::sscanf(textOf("sourceSize").c_str(), "{%d,%d}", &f.sourceW, &f.sourceH);
        // A frame counts only when all four numbers of its rectangle were read. The source fields
        // are optional. The rectangle includes the one-pixel margin: an untrimmed 56 x 104 picture
        // packed at (2, 2) reads as x = 1, y = 1, w = 58, h = 106, with sourceX and sourceY both
        // -1.
        if (std::sscanf(textOf("frame").c_str(), "{{%d,%d},{%d,%d}}", &f.x, &f.y, &f.w, &f.h) == 4) frames.push_back(f);
        free(key);
    }
    free(it);
    plist_free(root);
    std::sort(frames.begin(), frames.end(), [](const ViewFrame& a, const ViewFrame& b) { return a.name < b.name; });
    return true;
}

// A sheet read back for viewing: its frames and its texture as a cairo surface.
struct ViewSheet {
    std::vector<ViewFrame> frames;
    cairo_surface_t* texture = nullptr;
    ViewSheet() = default;
    ViewSheet(const ViewSheet&) = delete;
    ViewSheet& operator=(const ViewSheet&) = delete;
    ~ViewSheet() {
        if (texture) cairo_surface_destroy(texture);
    }
    // The pointer goes into frames, so it is good only until that vector changes.
    const ViewFrame* find(const std::string& name) const {
        for (const auto& f : frames)
            if (f.name == name) return &f;
        return nullptr;
    }
};

// Looks for the texture beside the plist, under the name the plist's metadata gives. Failures are
// printed here, so callers only need to return their exit code.
bool loadViewSheet(const fs::path& plistPath, ViewSheet& sheet) {
    std::string texture;
    if (!readSheetFrames(readFile(plistPath), sheet.frames, texture)) {
        std::fprintf(stderr, "assetgen: %s is not a sheet plist\n", plistPath.c_str());
        return false;
    }
    int tw = 0, th = 0;
    std::vector<uint8_t> rgba;
    std::string error;
    if (!readPvrTexture(readFile(plistPath.parent_path() / texture), tw, th, rgba, error)) {
        std::fprintf(stderr, "assetgen: %s: %s\n", texture.c_str(), error.c_str());
        return false;
    }
    sheet.texture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
    unsigned char* data = cairo_image_surface_get_data(sheet.texture);
    const int stride = cairo_image_surface_get_stride(sheet.texture);
    // The texture holds bytes in the order R, G, B, A, while cairo's ARGB32 wants one native
    // 32-bit value with alpha on top. Both are premultiplied, so the channels only change places.
    // Rows are addressed by cairo's stride, which may be wider than tw * 4.
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * tw + x) * 4];
            reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride)[x] =
                (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        }
    // The pixels were written behind cairo's back, so it has to be told before the surface is used
    // as a source.
    cairo_surface_mark_dirty(sheet.texture);
    return true;
}

// Paints a frame with its top-left corner at (x, y), scaled, mirrored when asked.
void paintFrame(cairo_t* cr, const ViewSheet& sheet, const std::string& name, double x, double y, double scale = 1,
                bool mirrored = false) {
    // A name that is not in the sheet paints nothing and gives no message.
    const ViewFrame* f = sheet.find(name);
    if (!f) return;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, mirrored ? -scale : scale, scale);
    // (x, y) is the picture's top-left corner; the kept rectangle lies inside (or just around) it.
    if (mirrored) cairo_translate(cr, -f->sourceW, 0);
    cairo_translate(cr, f->sourceX, f->sourceY);
    cairo_rectangle(cr, 0, 0, f->w, f->h);
    // Without the clip the neighbouring frames of the texture would be painted as well.
    cairo_clip(cr);
    cairo_set_source_surface(cr, sheet.texture, -f->x, -f->y);
    cairo_paint(cr);
    cairo_restore(cr);
}

// A board as the game lays it out, from the generated sheets: for judging the pieces together.
int boardPreview(const fs::path& dir, const fs::path& outPath) {
    ViewSheet play, small2;
    if (!loadViewSheet(dir / "play.plist", play) || !loadViewSheet(dir / "playAniSmall2.plist", small2)) return 1;
    Canvas page(640, 860);
    cairo_t* cr = page.cr();
    cairo_set_source_rgb(cr, 0.55, 0.8, 0.98);
    cairo_paint(cr);
    paintFrame(cr, play, "gameplay_background.png", 0, 0);
    const char* kinds[] = {"red", "green", "blue", "yellow"};
    // The grid is 5 cells of 112 by 6 rows of 104, that is 560 x 624. It leaves 40 on either side
    // of the 640 page and 46 below, which puts the top at 190.
    const double gridLeft = 40, gridTop = 860 - 46 - 624;
    // A fixed seed gives the same board on every run, so two previews differ only by their art.
    // The high bits are used because the low bits of such a generator repeat quickly. The first
    // call yields 25869, and 25869 % 4 = 1 picks green.
    unsigned state = 3483;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7fff;
    };
    for (int row = 0; row < 6; ++row) {
        int previous = -1;
        for (int col = 0; col < 5; ++col) {
            const double x = gridLeft + col * 112, y = gridTop + row * 104;
            if (row == 3 && col == 2) {
                paintFrame(cr, play, "play_pandy_yellow.png", x, y);
                paintFrame(cr, play, "play_pandy_yellow.png", x + 56, y, 1, true);
                // Accessories are centred on the king's cell.
                for (const char* worn : {"play_angelwing_pandy.png", "play_tophat_pandy.png"})
                    if (const ViewFrame* acc = play.find(worn))
                        paintFrame(cr, play, worn, x + 56 - acc->sourceW / 2.0, y + 52 - acc->sourceH / 2.0);
                // The king is yellow, index 3, so the cell to its right may not begin with yellow.
                previous = 3;
                continue;
            }
            int left, right;
            // The left half must differ from the right half of the cell before it, and the right
            // half from its own left. At the start of a row previous is -1, which matches no
            // colour.
            do left = next() % 4; while (left == previous);
            do right = next() % 4; while (right == left);
            previous = right;
            paintFrame(cr, play, std::string(kinds[left]) + ".png", x, y);
            paintFrame(cr, play, std::string(kinds[right]) + ".png", x + 56, y, 1, true);
            if ((row == 1 && col == 1) || (row == 4 && col == 3))  // item looks, at scale 2
                paintFrame(cr, small2, row == 1 ? "fire_row_item_ani_01.png" : "thunder_item_blue_ani_01.png", x - 7,
                           y + 104 + 17 - 124, 2);
        }
    }
    return page.writePng(outPath.string()) ? 0 : 1;
}

int contactSheet(const fs::path& plistPath, const fs::path& outPath, const std::string& filter) {
    ViewSheet sheet;
    if (!loadViewSheet(plistPath, sheet)) return 1;
    std::vector<ViewFrame>& frames = sheet.frames;
    std::erase_if(frames, [&](const ViewFrame& f) { return f.name.find(filter) == std::string::npos; });
    cairo_surface_t* tex = sheet.texture;

    const int pageWidth = 1800, label = 18, maxCell = 260, gap = 10;
    struct Place {
        int x, y;
        double scale;
    };
    std::vector<Place> places;
    // A first pass only works out the places, because the canvas needs its full height when it is
    // made. Cells fill a row from left to right, and row holds the tallest cell so far, which
    // decides how far down the next row starts.
    int x = gap, y = gap, row = 0;
    for (const auto& f : frames) {
        // Frames are only ever shrunk. One of 520 x 104 gets scale 0.5 and a cell 260 wide and 52
        // + 18 = 70 high, while a small one keeps its size in a cell at least 120 wide, to leave
        // room for its name.
        const double scale = std::min(1.0, double(maxCell) / std::max(f.w, f.h));
        const int cw = std::max(120, static_cast<int>(f.w * scale)), ch = static_cast<int>(f.h * scale) + label;
        if (x + cw + gap > pageWidth) {
            x = gap;
            y += row + gap;
            row = 0;
        }
        places.push_back({x, y, scale});
        x += cw + gap;
        row = std::max(row, ch);
    }
    Canvas page(pageWidth, y + row + gap);
    cairo_t* cr = page.cr();
    cairo_set_source_rgb(cr, 0.3, 0.32, 0.38);
    cairo_paint(cr);
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto& f = frames[i];
        const auto& p = places[i];
        const double w = f.w * p.scale, h = f.h * p.scale;
        // A checkerboard behind the frame shows which pixels are transparent. The last square of a
        // row or column is cut to the frame: a width of 20 gives squares of 8, 8 and 4.
        for (int cy = 0; cy * 8 < h; ++cy)
            for (int cx = 0; cx * 8 < w; ++cx) {
                cairo_rectangle(cr, p.x + cx * 8, p.y + cy * 8, std::min(8.0, w - cx * 8), std::min(8.0, h - cy * 8));
                const double v = (cx + cy) % 2 ? 0.62 : 0.5;
                cairo_set_source_rgb(cr, v, v, v);
                cairo_fill(cr);
            }
        cairo_save(cr);
        cairo_rectangle(cr, p.x, p.y, w, h);
        cairo_clip(cr);
        cairo_translate(cr, p.x, p.y);
        cairo_scale(cr, p.scale, p.scale);
        cairo_set_source_surface(cr, tex, -f.x, -f.y);
        cairo_paint(cr);
        cairo_restore(cr);
        TextStyle t;
        t.size = 11;
        t.bold = false;
        page.text(f.name, p.x - 4, p.y + h + 1, std::max(w, 120.0) + 8, label, t);
    }
    return page.writePng(outPath.string()) ? 0 : 1;
}

// Returns 2, so a wrong command line can be told from a run that failed with 1.
int usage() {
    std::fprintf(stderr,
                 "usage: assetgen --assets DIR --out DIR\n"
                 "       assetgen --contact-sheet NAME.plist OUT.png [NAME-PART]\n"
                 "       assetgen --board-preview SHEET-DIR OUT.png\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Pictures and sheets are megabytes each and freed once packed: served straight by the system,
    // freeing gives them back (the heap's self-raising threshold kept them: 430 MB at the peak).
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    std::string assets, out;
    // The viewer commands run as soon as they are met. --assets and --out may come in either
    // order, and the last one given counts. An option without its values fails the bounds check
    // and falls through to usage.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--contact-sheet" && i + 2 < argc) return contactSheet(argv[i + 1], argv[i + 2], i + 3 < argc ? argv[i + 3] : "");
        if (arg == "--board-preview" && i + 2 < argc) return boardPreview(argv[i + 1], argv[i + 2]);
        if (arg == "--assets" && i + 1 < argc) assets = argv[++i];
        else if (arg == "--out" && i + 1 < argc) out = argv[++i];
        else return usage();
    }
    if (assets.empty() || out.empty()) return usage();
    return generate(assets, out);
}
