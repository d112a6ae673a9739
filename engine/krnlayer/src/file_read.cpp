// The layer text file reader. All blanks are removed first; then an entry is a keyword, "{",
// its content and "}". Unknown entries are skipped up to the next "}".
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "krnl_internal.h"
#include "layer_file.h"
#include "nxlib.h"

namespace {

// Layer blocks deeper than this are skipped like unknown entries: the reader recurses.
constexpr int kMaxDepth = 200;

// State shared by every reading function: the engine chips and textures go to, the master layer
// against which new names are made unique, the folder put in front of texture names, the slot
// where the search for free chip runs starts, the end of the blank-free text, the flag that ends
// all further reading once the engine has no room, and the counters for the warning.
struct Reader {
    tagKRN* krn;
    tagKRNL* master;
    std::string folder;
    int slot;
    const char* end;
    bool stop = false;
    krnl::ReadNotes* notes;
};

// Bytes 0x81-0x9F and 0xE0-0xFC open a double-byte character, so the byte after them is never read
// on its own.
bool IsLead(char c) {
    unsigned char b = (unsigned char)c;
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The next character (a double-byte character's trail byte may look like "}").
const char* Next(const Reader& r, const char* p) {
    // At or past the end the position stays at the end, so callers can step without checking
    // first.
    if (p >= r.end) return r.end;
    // A lead byte in the last position moves only one byte, so the step never goes past the end.
    if (IsLead(*p) && p + 1 < r.end) return p + 2;
    return p + 1;
}

// Past the next "}" (or at the end).
const char* SkipEntry(const Reader& r, const char* p) {
    // No nesting is tracked: the first "}" found ends the skip, even one that closes a block
    // nested inside the entry.
    while (p < r.end) {
        if (*p == '}') return p + 1;
        p = Next(r, p);
    }
    return r.end;
}

// A string between double quotes; p is left behind the closing quote.
bool ReadString(const Reader& r, const char*& p, std::string& out) {
    out.clear();
    // When not at a quote, p is left where it was and false tells the caller that no string was
    // there.
    if (p >= r.end || *p != '"') return false;
    const char* q = p + 1;
    while (q < r.end && *q != '"') q = Next(r, q);
    // A string with no closing quote takes the rest of the text.
    out.assign(p + 1, size_t((q < r.end ? q : r.end) - (p + 1)));
    p = q < r.end ? q + 1 : r.end;
    return true;
}

// Up to `max` numbers separated by ","; returns how many were read.
int ReadNumbers(const Reader& r, const char*& p, double* out, int max) {
    // Each number is parsed as a float. Slots past the last number read keep the caller's values.
    // For example, "1,2" with max 3 fills out[0] and out[1], returns 2 and leaves out[2] as it
    // was.
    int n = 0;
    while (p < r.end && n < max) {
        float f = 0.0f;
        const char* q = NXL_STR_StrToFlt(p, &f);
        // The list stops at the first place where no number parses, where the parser makes no
        // progress, or where it ends past the text.
        if (!q || q == p || q > r.end) break;
        out[n++] = double(f);
        p = q;
        // A number with no comma after it ends the list, even when fewer than max were read.
        if (p < r.end && *p == ',')
            ++p;
        else
            break;
    }
    return n;
}

// Returns `fallback` when no number stands at p.
double One(const Reader& r, const char*& p, double fallback = 0.0) {
    double v = fallback;
    ReadNumbers(r, p, &v, 1);
    return v;
}

// Truncated toward zero, held inside the int range (NaN gives 0).
int ToInt(double v) {
    // Only NaN compares unequal to itself. Out-of-range values clamp: 3e9 gives 2147483647, and
    // -2.7 truncates to -2.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return int(v);
}

// Clamps to a colour byte: 300.5 gives 255 and -4 gives 0.
int Byte(double v) {
    int i = ToInt(v);
    return i < 0 ? 0 : i > 255 ? 255 : i;
}

// The settings of one layer block, with defaults of no shift or rotation, unit scale and white. A
// chip copies the colour, flags, texture and mix that are set when its Chip entry is read, so an
// entry placed after a chip does not change that chip.
struct Block {
    tagKRN3D shift = {0, 0, 0, 0};
    tagKRN3D rotate = {0, 0, 0, 0};
    tagKRN3D scale = {1, 1, 1, 0};
    int color[3] = {255, 255, 255};
    DWORD flags = 0;
    DWORD_PTR texture = 0;
    tagKRNLT mapping = {};
    int trans = 0;
    long long count = -1;  // no Count yet
    std::vector<tagKRNCHIP> chips;
};

// Reads the sub-entries of one Chip block up to its "}" and returns the position after it. Unknown
// keywords are read but have no effect.
const char* ReadChip(Reader& r, const char* p, tagKRNCHIP& c) {
    while (p < r.end) {
        if (*p == '}') return p + 1;
        char kw[NXL_MAX_KEYWORD];
        const char* q = NXL_STR_GetKeyword(p, kw, sizeof kw);
        if (!q || q > r.end) return r.end;
        // When no keyword starts here, the reader steps one character and tries again.
        if (q == p) {
            p = Next(r, p);
            continue;
        }
        p = q;
        // A keyword with no "{" after it is dropped, and scanning goes on right behind it.
        if (p >= r.end || *p != '{') continue;
        ++p;
        // The array starts at zero, so numbers that are missing from an entry read as 0.
        double n[9] = {};
        if (!strcasecmp(kw, "Color3")) {
            ReadNumbers(r, p, n, 9);
            for (int k = 0; k < 3; ++k) {
                c.r[k] = Byte(n[k * 3]);
                c.g[k] = Byte(n[k * 3 + 1]);
                c.b[k] = Byte(n[k * 3 + 2]);
            }
            // The flat colour is the integer mean of the three corners. For example, red 10, 20
            // and 31 give 61 / 3 = 20.
            c.red = (c.r[0] + c.r[1] + c.r[2]) / 3;
            c.green = (c.g[0] + c.g[1] + c.g[2]) / 3;
            c.blue = (c.b[0] + c.b[1] + c.b[2]) / 3;
            c.flags |= KRNCHIP_VERTEXCOLOR | KRNCHIP_SMOOTH;
        } else if (!strcasecmp(kw, "Vertex")) {
            ReadNumbers(r, p, n, 9);
            for (int k = 0; k < 3; ++k) KRN_Set3D(&c.v[k], n[k * 3], n[k * 3 + 1], n[k * 3 + 2], 0);
        } else if (!strcasecmp(kw, "Normal")) {
            ReadNumbers(r, p, n, 3);
            KRN_Set3D(&c.normal, n[0], n[1], n[2], 0);
            // A single normal also becomes each vertex's normal.
            for (auto& v : c.n) v = c.normal;
        } else if (!strcasecmp(kw, "Normal3")) {
            ReadNumbers(r, p, n, 9);
            for (int k = 0; k < 3; ++k) KRN_Set3D(&c.n[k], n[k * 3], n[k * 3 + 1], n[k * 3 + 2], 0);
            KRN_AverageNormal3D(&c.normal, &c.n[0], &c.n[1], &c.n[2]);
            c.flags |= KRNCHIP_SMOOTH;
        } else if (!strcasecmp(kw, "Mapping")) {
            // Six numbers are read as three (x, y) texture pairs, one for each vertex.
            ReadNumbers(r, p, n, 6);
            for (int k = 0; k < 3; ++k) {
                c.x[k] = n[k * 2];
                c.y[k] = n[k * 2 + 1];
            }
        }
        // Each sub-entry, known or not, ends by skipping to its "}".
        p = SkipEntry(r, p);
    }
    return r.end;
}

// Without an engine no texture is loaded and 0 is returned. The name is joined straight onto the
// folder, which keeps its trailing separator.
DWORD_PTR LoadTexture(Reader& r, const std::string& name, int mask) {
    if (!r.krn) return 0;
    std::string path = r.folder + name;
    return KRN_ReadTexture(r.krn, path.c_str(), mask);
}

// Compares a name, ignoring case, with the table. A match sets that layer field (when there is a
// layer) and adds the chip flag to the block. NoShade stores 0 in `shade`, while every other entry
// stores 1. Unknown names change nothing.
void Attribute(tagKRNL* l, Block& b, const std::string& s) {
    struct Item {
        const char* name;
        int tagKRNL::*field;
        int value;
        DWORD flag;
    };
    static const Item items[] = {
        {"BackFace", &tagKRNL::back, 1, KRNCHIP_TWOSIDED},
        {"WireFrame", &tagKRNL::wireframe, 1, KRNCHIP_WIREFRAME},
        {"NoShade", &tagKRNL::shade, 0, KRNCHIP_UNSHADED},
        {"AlphaBlend", &tagKRNL::alpha, 1, KRNCHIP_ALPHA},
        {"ShadowBlend", &tagKRNL::shadow, 1, KRNCHIP_SHADOW},
        {"ZBufferNoWrite", &tagKRNL::znowrite, 1, KRNCHIP_ZNOWRITE},
        {"NoFog", &tagKRNL::nofog, 1, KRNCHIP_NOFOG},
        {"NoDistance", &tagKRNL::nodistance, 1, KRNCHIP_NOFAR},
    };
    for (const Item& it : items)
        if (!strcasecmp(s.c_str(), it.name)) {
            if (l) l->*it.field = it.value;
            b.flags |= it.flag;
        }
}

// ReadBlock and BlockEntry call each other for nested Layer entries.
const char* ReadBlock(Reader& r, tagKRNL* layer, const char* p, int depth);

// Stores the block's chips, texture mapping and placement into its layer.
void FinishBlock(Reader& r, tagKRNL* l, Block& b) {
    // Chips read before a smaller Count are cut here. For example, five chips and then Count{2}
    // keep two chips and add 3 to beyondCount.
    if (b.count >= 0 && (long long)b.chips.size() > b.count) {
        r.notes->beyondCount += int(b.chips.size() - size_t(b.count));
        b.chips.resize(size_t(b.count));
    }
    // A block that is read and dropped has no layer to own its mapping texture, so that texture is
    // released.
    if (!l) {
        if (b.mapping.htex && r.krn) KRN_DeleteTexture(r.krn, b.mapping.htex);
        return;
    }
    // Once `stop` is set, later blocks store no chips but still get their mapping and placement.
    if (!b.chips.empty() && !r.stop && r.krn) {
        int n = int(b.chips.size());
        // Searches for n free chips in a row, starting at `slot` (a negative slot counts as 0). A
        // negative result means there is no room: the whole block's chips are counted in noRoom
        // and reading stops.
        int at = KRN_SearchChip(r.krn, r.slot < 0 ? 0 : r.slot, n);
        if (at < 0) {
            r.notes->noRoom += n;
            r.stop = true;
        } else {
            for (int i = 0; i < n; ++i) KRN_SetChip(r.krn, at + i, &b.chips[size_t(i)]);
            // The layer records the chip run it now covers.
            KRNL_CaptureLayer(l, at, n);
        }
    }
    // The layer takes over the mapping and its texture handle.
    l->texture = b.mapping;
    KRNL_AbsMoveLayer(l, &b.shift, &b.rotate, &b.scale);
}

// One entry of a layer block, p behind its "{"; returns the position behind the entry.
const char* BlockEntry(Reader& r, tagKRNL* l, Block& b, const char* kw, const char* p, int depth) {
    // Missing numbers read as 0 unless an entry sets its own defaults first.
    double n[10] = {};
    std::string s;
    if (!strcasecmp(kw, "Layer")) {
        // Blocks past the depth limit are skipped like unknown entries, so the recursion stays
        // bounded.
        if (depth >= kMaxDepth) return SkipEntry(r, p);
        tagKRNL* child = nullptr;
        if (l) {
            char name[KRNL_NAMEMAX];
            // Every new layer starts from the same default name, which KRNL_CheckSameName makes
            // unique, for example by adding ".001".
            krnl::CopyName(name, "新しいレイヤ");
            KRNL_CheckSameName(r.master, name);
            // With no parent layer, or when creation fails, `child` stays null and the block is
            // read and dropped.
            child = KRNL_CreateLayer(l, name);
        }
        return ReadBlock(r, child, p, depth + 1);
    }
    if (!strcasecmp(kw, "Chip")) {
        tagKRNCHIP c;
        // The chip is zeroed and then takes the block's current colour on all three corners, along
        // with its flags, texture and mix.
        std::memset(&c, 0, sizeof c);
        c.mode = KRNCHIP_SHOW;
        c.flags = b.flags;
        c.red = b.color[0];
        c.green = b.color[1];
        c.blue = b.color[2];
        for (int k = 0; k < 3; ++k) {
            c.r[k] = b.color[0];
            c.g[k] = b.color[1];
            c.b[k] = b.color[2];
        }
        c.htex = b.texture;
        c.trans = b.trans;
        p = ReadChip(r, p, c);
        // A chip read before any Count is still kept, but it is counted for the warning.
        if (b.count < 0) ++r.notes->beforeCount;
        // More chips than the engine holds can never be stored; they are not kept either.
        if (b.count >= 0 && (long long)b.chips.size() >= b.count)
            ++r.notes->beyondCount;
        else if (!r.krn || (long long)b.chips.size() <= r.krn->chipmax)
            b.chips.push_back(c);
        return p;
    }
    if (!strcasecmp(kw, "Name")) {
        // A name is taken only when a quoted string follows and there is a layer. It is cut and
        // made unique before being copied in.
        if (ReadString(r, p, s) && l) {
            char name[KRNL_NAMEMAX];
            krnl::CopyName(name, s.c_str());
            KRNL_CheckSameName(r.master, name);
            std::memcpy(l->name, name, sizeof name);
        }
    } else if (!strcasecmp(kw, "Shift") || !strcasecmp(kw, "Rotate") || !strcasecmp(kw, "Scale")) {
        // Shift, Rotate and Scale share one reader, which picks the block's vector by keyword.
        tagKRN3D& v = !strcasecmp(kw, "Shift")    ? b.shift
                      : !strcasecmp(kw, "Rotate") ? b.rotate
                                                  : b.scale;
        // The current values are loaded first, so missing numbers keep them. For example, Scale{2}
        // gives 2, 1, 1.
        n[0] = v.x, n[1] = v.y, n[2] = v.z;
        ReadNumbers(r, p, n, 3);
        KRN_Set3D(&v, n[0], n[1], n[2], 0);
    } else if (!strcasecmp(kw, "Switch")) {
        if (l) l->sw = ToInt(One(r, p));
    } else if (!strcasecmp(kw, "Count")) {
        double c = One(r, p);
        // A negative or NaN Count gives 0, and values above the int range are held at 2147483647.
        b.count = c < 0 || !(c == c) ? 0 : c > 2147483647.0 ? 2147483647 : (long long)c;
    } else if (!strcasecmp(kw, "LayerColor")) {
        ReadNumbers(r, p, n, 3);
        // LayerColor keeps the low 8 bits instead of clamping: 300 gives 44 and -1 gives 255.
        for (int k = 0; k < 3; ++k) b.color[k] = ToInt(n[k]) & 0xFF;
        // The colour is packed as red | green << 8 | blue << 16.
        if (l) l->color = DWORD(b.color[0] | b.color[1] << 8 | b.color[2] << 16);
    } else if (!strcasecmp(kw, "Color")) {
        // Missing Color components stay white, and the values read are clamped to 0-255.
        n[0] = n[1] = n[2] = 255;
        ReadNumbers(r, p, n, 3);
        for (int k = 0; k < 3; ++k) b.color[k] = Byte(n[k]);
    } else if (!strcasecmp(kw, "Back") || !strcasecmp(kw, "Wireframe")) {
        bool back = !strcasecmp(kw, "Back");
        // Only exactly 1 switches these on. Any other value leaves the flag and the layer field as
        // they were.
        if (One(r, p) == 1.0) {
            if (l) (back ? l->back : l->wireframe) = 1;
            b.flags |= back ? KRNCHIP_TWOSIDED : KRNCHIP_WIREFRAME;
        }
    } else if (!strcasecmp(kw, "Mixture")) {
        b.trans = ToInt(One(r, p));
        if (l) l->mixture = b.trans;
    } else if (!strcasecmp(kw, "BillBoard")) {
        if (l) l->billboard = ToInt(One(r, p));
    } else if (!strcasecmp(kw, "Through")) {
        if (l) l->through = ToInt(One(r, p));
    } else if (!strcasecmp(kw, "Attribute")) {
        // Reads a comma-separated list of quoted attribute names and applies each one.
        while (ReadString(r, p, s)) {
            Attribute(l, b, s);
            if (p < r.end && *p == ',')
                ++p;
            else
                break;
        }
    } else if (!strcasecmp(kw, "Texture")) {
        // After the name come up to ten numbers: mode, centre x, y and z, u, v, rotation, su, sv
        // and the mask switch.
        if (ReadString(r, p, s)) {
            if (p < r.end && *p == ',') ++p;
            ReadNumbers(r, p, n, 10);
            // The new texture is loaded before the block's previous mapping texture is released.
            DWORD_PTR htex = LoadTexture(r, s, n[9] != 0 ? 1 : 0);
            if (b.mapping.htex && r.krn) KRN_DeleteTexture(r.krn, b.mapping.htex);
            tagKRNLT& m = b.mapping;
            // The mapping is zeroed, so fields left over from an earlier Texture entry do not
            // carry over.
            std::memset(&m, 0, sizeof m);
            krnl::CopyName(m.name, s.c_str());
            m.htex = htex;
            m.mode = ToInt(n[0]);
            m.cx = n[1], m.cy = n[2], m.cz = n[3];
            m.u = n[4], m.v = n[5], m.rotate = n[6];
            m.su = n[7], m.sv = n[8];
            m.mask = n[9] != 0 ? 1 : 0;
            // Chips read after this entry use the new texture.
            b.texture = htex;
        }
    } else if (!strcasecmp(kw, "TextureFile")) {
        if (ReadString(r, p, s)) {
            if (p < r.end && *p == ',') ++p;
            // TextureFile sets only the texture handle for later chips. It leaves the block's
            // mapping untouched.
            b.texture = LoadTexture(r, s, One(r, p) == 1.0 ? 1 : 0);
        }
    }
    // Each entry, known or not, ends by skipping to its "}".
    return SkipEntry(r, p);
}

// Reads entries into the layer (NULL: read and dropped) up to the block's "}".
const char* ReadBlock(Reader& r, tagKRNL* layer, const char* p, int depth) {
    Block b;
    while (p < r.end && !r.stop) {
        if (*p == '}') {
            ++p;
            break;
        }
        char kw[NXL_MAX_KEYWORD];
        const char* q = NXL_STR_GetKeyword(p, kw, sizeof kw);
        // If the keyword reader fails, reading jumps to the end.
        if (!q || q > r.end) {
            p = r.end;
            break;
        }
        if (q == p) {
            p = Next(r, p);
            continue;
        }
        p = q;
        // A keyword with no "{" after it is skipped, and scanning goes on.
        if (p >= r.end || *p != '{') continue;
        p = BlockEntry(r, layer, b, kw, p + 1, depth);
    }
    // FinishBlock also runs when the block ends because reading stopped, so trimming and the
    // texture bookkeeping always happen.
    FinishBlock(r, layer, b);
    return p;
}

// Whether the text closes every entry it opens and every string it begins: the writer always
// does, so text that ends inside an entry or a string is a file cut short. A "}" too many is
// no cut and is left to the reader, as are the braces inside strings.
bool IsWhole(const Reader& r, const char* p) {
    // Counts open braces and skips quoted text whole. For example, Layer{Name{"a}"}} ends at depth
    // 0 and counts as whole, while Layer{Chip{ ends at 2 and does not.
    long long depth = 0;
    while (p < r.end) {
        if (*p == '"') {
            const char* q = p + 1;
            while (q < r.end && *q != '"') q = Next(r, q);
            // A string that is still open at the end means the text was cut short.
            if (q >= r.end) return false;
            p = q + 1;
            continue;
        }
        if (*p == '{')
            ++depth;
        else if (*p == '}' && depth > 0)
            --depth;
        p = Next(r, p);
    }
    return depth == 0;
}

}  // namespace

namespace krnl {

bool ReadLayerText(tagKRNL* layer, const char* text, size_t n, const char* folder, int slot,
                   ReadNotes* notes) {
    if (!layer || !text) return false;
    std::string clean;
    clean.reserve(n);
    // Every blank is dropped, including blanks inside quoted names.
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        // A NUL byte or 0x1A ends the text early.
        if (c == 0 || c == 0x1A) break;
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
        clean += c;
    }
    // A caller that passes no notes still gets counting, into this local record.
    ReadNotes local;
    // `end` points into `clean`, which has to outlive `r`.
    Reader r{layer->hkrn,
             KRNL_GetMasterLayer(layer),
             folder ? folder : "",
             slot,
             clean.data() + clean.size(),
             false,
             notes ? notes : &local};
    const char* p = clean.data();
    // The wholeness test runs before any layer is created, so text that was cut short adds
    // nothing.
    if (!IsWhole(r, p)) return false;
    // At the top level only layer blocks have an effect; a file holds one at least (the writer
    // writes one), so text without any was cut before it, or emptied.
    int layers = 0;
    while (p < r.end && !r.stop) {
        char kw[NXL_MAX_KEYWORD];
        const char* q = NXL_STR_GetKeyword(p, kw, sizeof kw);
        if (!q || q > r.end) break;
        if (q == p) {
            p = Next(r, p);
            continue;
        }
        p = q;
        if (p >= r.end || *p != '{') continue;
        ++p;
        // Each top-level Layer block becomes a child of `layer`, read at depth 1.
        if (!strcasecmp(kw, "Layer")) {
            char name[KRNL_NAMEMAX];
            krnl::CopyName(name, "新しいレイヤ");
            KRNL_CheckSameName(r.master, name);
            // A layer that cannot be created is read and dropped, but it still counts toward
            // `layers`.
            p = ReadBlock(r, KRNL_CreateLayer(layer, name), p, 1);
            ++layers;
        } else {
            // Other top-level entries have no effect and are skipped.
            p = SkipEntry(r, p);
        }
    }
    return layers > 0;
}

}  // namespace krnl

KRNLAPI int WINAPI KRNL_LoadLayer(tagKRNL* layer, const char* path, int slot) {
    if (!layer || !path) return 0;
    // The text is measured with strlen, so it ends at its first NUL byte.
    char* text = static_cast<char*>(NXL_FILE_ReadBlock(path, 1));
    if (!text) return 0;
    char folder[NXL_MAX_PATH];
    // The file's folder becomes the prefix for texture names.
    NXL_FILE_SeparateFile(path, folder, nullptr);
    krnl::ReadNotes notes;
    const bool whole = krnl::ReadLayerText(layer, text, std::strlen(text), folder, slot, &notes);
    // The buffer is freed before any report, because the reader has finished with it.
    NXL_MEM_Free(text);
    if (!whole) return 0;  // cut short: read as a file that cannot be read
    // All the notes go into one warning box. It starts with the path and adds one line for each
    // non-zero counter. snprintf cuts a line that does not fit into 160 bytes.
    if (notes.beforeCount || notes.beyondCount || notes.noRoom) {
        std::string msg = path;
        char line[160];
        if (notes.beforeCount) {
            std::snprintf(line, sizeof line,
                          "\nCount より前に置かれたチップ %d 個を読み込みました。",
                          notes.beforeCount);
            msg += line;
        }
        if (notes.beyondCount) {
            std::snprintf(line, sizeof line, "\nCount を超えるチップ %d 個は読み込みませんでした。",
                          notes.beyondCount);
            msg += line;
        }
        if (notes.noRoom) {
            std::snprintf(line, sizeof line,
                          "\n空きチップが足りず、%d 個のチップから先を読み込めませんでした。",
                          notes.noRoom);
            msg += line;
        }
        krnl::Report(layer->hkrn, msg);
    }
    return 1;
}
