// The text map formats: a map of each dialect written out line by line from the record
// templates, what each dialect leaves to defaults, the tolerance for noise and malformed lines,
// ends of file inside records, every truncation, and the contents that refuse a map.
#include <cmath>

#include "datakit/muf_writer.h"
#include "engine/lnd_light.h"
#include "map_fixture.h"

namespace maptest {
namespace {

// Two triangles sharing an edge, an extension, two textures, a still and an animated material,
// a spot light and a turning object, line by line from the .clm templates.
const char kHandClm[] =
    "#:\tversion = 1.02\n"
    "// a hand-written map: the letters V, E, S in a comment are no records\n"
    "T:\tV=4, E=6, S=2, X=1, F=2, M=2, L=1, O=1\n"
    "A:\tambient colour = [0.25, 0.5, 0.75], background colour = [0.125, 0.375, 0.625], fademode = 2, "
    "fade threshold = 1500, fade rate = 0.5\n"
    "C:\tposition = [10, 20, 30], rotations = [1.5, -0.25], camera radius = 250\n"
    "D:\tTexture directory = graphics\\ textures\\\n"
    "N:\tMap name = Test Map\n"
    "V1:\tx = 0, y = 0, z = 0\n"
    "V2:\tx = 100, y = 0, z = 0\n"
    "V3:\tx = 100, y = 10, z = 100\n"
    "V4:\tx = 0, y = 10, z = 100\n"
    "E1:\tvertices = [1, 2], other edge = 0, surface = 1\n"
    "E2:\tvertices = [2, 4], other edge = 6, surface = 1\n"
    "E3:\tvertices = [4, 1], other edge = 0, surface = 1\n"
    "E4:\tvertices = [2, 3], other edge = 0, surface = 2\n"
    "E5:\tvertices = [3, 4], other edge = 0, surface = 2\n"
    "E6:\tvertices = [4, 2], other edge = 2, surface = 2\n"
    "S1:\tedges = [1, 2, 3], material = 1, flowvector = [0, 0, 0], resistance = 0, gravity = [0, -9.8, 0], "
    "extension = 0\n"
    "S2:\tedges = [4, 5, 6], material = 2, flowvector = [1.5, 0, -2], resistance = 0.25, gravity = [0, -4.5, 0], "
    "extension = 1\n"
    "X1:\tnbytes = 3, data : 7 0 255\n"
    "F1:\tmode = 0, filename = grass.bmp\n"
    "F2:\tmode = 1, filename = lava.bmp\n"
    "M1:\tuv's = [0, 0] [1, 0], [0, 1], uv anim = [0][cu = 0, cv = 0, r = 0, du = 0, dv = 0], lmode = 0, "
    "mode = 0, frametime = 0, nframes = 1, frames = [1]\n"
    "M2:\tuv's = [0.5, 0] [1, 0.5], [0, 1], uv anim = [1][cu = 0.5, cv = 0.5, r = 2, du = 0.125, dv = -0.5], "
    "lmode = 1, mode = 2, frametime = 0.25, nframes = 2, frames = [2, 1]\n"
    "L1:\ttype = 2, position = [50, 200, 50], direction = [0, -100, 0], cone angle = 0.5, rgb = [1, 0.5, 0.25]\n"
    "O1:\n"
    "{\n"
    "name = crate\n"
    "type = 7\n"
    "collision mode = 1\n"
    "position ref = 1\n"
    "rotations = [1][0, 0.5, 0]\n"
    "vertices = 3\n"
    "V0:\tx = 10, y = 0, z = 10\n"
    "V1:\tx = 20, y = 0, z = 10\n"
    "V2:\tx = 10, y = 5, z = 20\n"
    "surfaces = 1\n"
    "S0:\tvrefs = [0, 1, 2], uv's = [0, 0], [1, 0], [0.5, 1], lmode = 0, mode = 1, frametime = 0.5, nframes = 1, "
    "frames = [2]\n"
    "}\n";

// The same map in the oldest dialect: no ambient, directory, name or light records; a heading
// camera; materials and object surfaces with a single texture.
const char kHandAlm[] =
    "#:\tversion = 1.00\n"
    "T:\tV=4, E=6, S=2, X=1, F=2, M=2, L=0, O=1, D=0\n"
    "C:\theading = 0.5, position = [1, 2, 3]\n"
    "V1:\tx = 0, y = 0, z = 0\n"
    "V2:\tx = 100, y = 0, z = 0\n"
    "V3:\tx = 100, y = 10, z = 100\n"
    "V4:\tx = 0, y = 10, z = 100\n"
    "E1:\tvertices = [1, 2], other edge = 0, surface = 1\n"
    "E2:\tvertices = [2, 4], other edge = 6, surface = 1\n"
    "E3:\tvertices = [4, 1], other edge = 0, surface = 1\n"
    "E4:\tvertices = [2, 3], other edge = 0, surface = 2\n"
    "E5:\tvertices = [3, 4], other edge = 0, surface = 2\n"
    "E6:\tvertices = [4, 2], other edge = 2, surface = 2\n"
    "S1:\tedges = [1, 2, 3], material = 1, object = 0, extension = 0\n"
    "S2:\tedges = [4, 5, 6], material = 2, object = 1, extension = 1\n"
    "X1:\tnbytes = 3, data : 7 0 255\n"
    "F1:\tmode = 0, filename = grass.bmp\n"
    "F2:\tmode = 1, filename = lava.bmp\n"
    "M1:\ttexture = 1, uv's = [0, 0] [1, 0], [0, 1]\n"
    "M2:\ttexture = 2, uv's = [0.5, 0] [1, 0.5], [0, 1]\n"
    "O1:\n"
    "{\n"
    "name = crate\n"
    "type = 7\n"
    "position ref = 1\n"
    "vertices = 3\n"
    "V0:\tx = 10, y = 0, z = 10\n"
    "V1:\tx = 20, y = 0, z = 10\n"
    "V2:\tx = 10, y = 5, z = 20\n"
    "surfaces = 1\n"
    "S0:\tvrefs = [0, 1, 2], texture = 2, uv's = [0, 0], [1, 0], [0.5, 1]\n"
    "}\n";

// The text with its line ends turned into CR LF.
std::string WithCrLf(const std::string& text) {
    // Each '\n' gets a '\r' in front of it and every other character is copied as is, so "a\nb"
    // becomes "a\r\nb"; a '\r' already in the text is not doubled.
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Adds two helpers to the map fixture; on a failed load, the fixture's refusal text is streamed
// into the failure message so the reason shows in the test output.
class TextMap : public MapFixture {
protected:
    // The text is written under the name, then loaded and expected to return 1. If no landscape
    // came of it, an empty Fields is returned, so a later comparison fails instead of reading
    // through a null landscape.
    Fields LoadFields(const std::string& name, const std::string& text) {
        PutText(name, text);
        EXPECT_EQ(Load(name), 1) << refusal;
        return g_Landscape ? Flatten(g_Landscape, true) : Fields{};
    }
    // Only the listed keys are checked and any others in the map are ignored. A missing key stops
    // the helper at once, because ASSERT returns from this function. Values compare as text, so a
    // float must match its printed form, as -9.8 reads "-9.80000019".
    static void ExpectFields(const Fields& f, std::initializer_list<std::pair<const char*, const char*>> want) {
        for (const auto& [key, value] : want) {
            ASSERT_TRUE(f.count(key)) << key;
            EXPECT_EQ(f.at(key), value) << key;
        }
    }
};

// The .clm map gives every record kind once, so one load checks how each record lands in the
// landscape.
TEST_F(TextMap, HandWrittenClmLoadsEveryRecord) {
    Matrix34 camera;
    PutText("hand.clm", kHandClm);
    // Tracing is switched on for this load only through this call; nothing below checks the trace.
    TRC_TraceEnable(true);
    // Passing a matrix makes the load hand back the start camera built from the C record.
    ASSERT_EQ(Load("hand.clm", &camera), 1) << refusal;
    const Fields f = Flatten(g_Landscape, true);
    // material 1 declares one frame, [1], so the last of its 32 frame slots, frame 31, holds 1.
    // Material 2 declares [2, 1], and its current texture is its first frame, 2.
    ExpectFields(f, {
        {"directory", "graphics\\textures\\"}, {"name", "TestMap"},  // white space dropped
        {"ambient 2", "0.75"}, {"background 1", "0.375"}, {"fade mode", "2"}, {"fade threshold", "1500"},
        {"fade rate", "0.5"}, {"camera.z", "30"}, {"camera yaw", "1.5"}, {"camera pitch", "-0.25"},
        {"camera radius", "250"}, {"vertexCount", "4"}, {"lightCount", "1"}, {"objectCount", "1"},
        {"vertex 3.y", "10"}, {"edge 2 otherEdge", "6"}, {"edge 6 surface", "2"},
        {"surface 1 gravity.y", "-9.80000019"}, {"surface 2 material", "2"}, {"surface 2 flow.z", "-2"},
        {"surface 2 resistance", "0.25"}, {"surface 2 gravity.y", "-4.5"}, {"surface 2 extension", "1"},
        {"extension 1 byteCount", "3"}, {"extension 1 byte 0", "7"}, {"extension 1 byte 2", "255"},
        {"texture 1 fileName", "grass.bmp"}, {"texture 2 fileName", "lava.bmp"}, {"texture 2 mode", "1"},
        {"material 1 currentTexture", "1"}, {"material 1 lmode", "0"}, {"material 1 frame 31", "1"},
        {"material 2 u0", "0.5"}, {"material 2 v1", "0.5"}, {"material 2 v2", "1"},
        {"material 2 uvAnimKind", "1"}, {"material 2 uvAnimCu", "0.5"}, {"material 2 uvAnimCv", "0.5"},
        {"material 2 uvAnimR", "2"}, {"material 2 uvAnimDu", "0.125"}, {"material 2 uvAnimDv", "-0.5"},
        {"material 2 uvAnimAngle", "0"}, {"material 2 lmode", "1"}, {"material 2 mode", "2"},
        {"material 2 frameTime", "0.25"}, {"material 2 frameCount", "2"}, {"material 2 frame 0", "2"},
        {"material 2 frame 1", "1"}, {"material 2 frame 2", "2"},  // padded with the first frame
        {"material 2 frame 31", "2"}, {"material 2 currentTexture", "2"}, {"material 2 currentFrame", "0"},
        {"light 1 type", "2"}, {"light 1 position.y", "200"}, {"light 1 direction.y", "-100"},
        {"light 1 coneAngle", "0.5"}, {"light 1 colour1", "0.5"},
        {"object 1 name", "crate"}, {"object 1 type", "7"}, {"object 1 collisionMode", "1"},
        {"object 1 positionRef", "1"}, {"object 1 spinMode", "1"}, {"object 1 spin.y", "0.5"},
        {"object 1 vertexCount", "3"}, {"object 1 vertex 1.x", "20"}, {"object 1 vertex 2.z", "20"},
        {"object 1 surface", "1"},  // located under vertex 1 while reading
        {"object 1 surface 0 vref1", "1"}, {"object 1 surface 0 u2", "0.5"}, {"object 1 surface 0 lmode", "0"},
        {"object 1 surface 0 mode", "1"}, {"object 1 surface 0 frameTime", "0.5"},
        {"object 1 surface 0 frame 31", "2"}, {"object 1 surface 0 currentTexture", "2"},
        {"object 1 surface 0 hasNormal", "1"},  // given by the object set-up
    });
    // The start camera: a turn about Y by the yaw, then the position.
    const float expected[12] = {std::cos(1.5f), 0, -std::sin(1.5f), 0, 1, 0, std::sin(1.5f), 0, std::cos(1.5f), 10, 20, 30};
    // The expected 12 values are a turn about Y by the yaw 1.5 in the first nine, then the
    // position 10, 20, 30. The pitch -0.25 appears nowhere in them, so only the yaw turns this
    // matrix.
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(camera.m[i], expected[i]) << i;
    // The ambient record sets the light floor too.
    EXPECT_EQ(std::vector<float>(g_AmbientFloor, g_AmbientFloor + 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 0.0f}));
}

// The .alm text gives no light, ambient, gravity, lmode or collision mode, and the checks below
// show the value each of these takes.
TEST_F(TextMap, EachDialectFillsWhatItLeavesOutWithItsDefaults) {
    Matrix34 camera;
    PutText("hand.alm", kHandAlm);
    ASSERT_EQ(Load("hand.alm", &camera), 1) << refusal;
    const Landscape* l = g_Landscape;
    // Texture slot 0 holds the default texture name, beside the two textures the map declares.
    EXPECT_STREQ(l->textures[0].fileName, "**DEFAULT TEXTURE**");
    ASSERT_EQ(l->lightCount, 1);  // one default light, though the map declares none
    // The default light is of type 1, with direction (1000, -1000, ...) and a blue channel of 1.
    EXPECT_EQ(l->lights[1].type, 1);
    EXPECT_EQ(l->lights[1].direction.x, 1000.0f);
    EXPECT_EQ(l->lights[1].direction.y, -1000.0f);
    EXPECT_EQ(l->lights[1].colour[2], 1.0f);
    // .alm surface records carry no gravity, yet both surfaces get -9.8 on Y.
    for (int s = 1; s <= 2; ++s) EXPECT_EQ(l->surfaces[s].gravity.y, -9.8f);
    // The .alm material names a single texture, 2. That becomes one frame, with all 32 frame slots
    // set to 2 and the current texture 2, and lmode is 1.
    const LandscapeMaterial& m = l->materials[2];
    EXPECT_EQ(m.currentTexture, 2);
    EXPECT_EQ(m.frameCount, 1);
    EXPECT_EQ(m.lmode, 1);
    EXPECT_EQ(m.frames[31], 2);
    EXPECT_EQ(m.u[0], 0.5f);
    // The object block has no collision mode line but gets mode 1, and its surface's single
    // texture 2 fills the frames just as a material's does.
    const LandscapeObject& o = l->objects[1];
    EXPECT_EQ(o.collisionMode, 1);
    EXPECT_EQ(o.objectSurfaces[0].currentTexture, 2);
    EXPECT_EQ(o.objectSurfaces[0].frameCount, 1);
    EXPECT_EQ(o.objectSurfaces[0].lmode, 1);
    EXPECT_EQ(o.objectSurfaces[0].mode, 1);
    EXPECT_EQ(o.objectSurfaces[0].frames[17], 2);
    EXPECT_EQ(l->cameraPosition.x, 0.0f);  // the heading camera leaves the header's camera at 0
    // The heading 0.5 turns the matrix about Y: m[0] is cos 0.5 and m[6] is sin 0.5. m[10] is the
    // middle position value, 2 from [1, 2, 3], which matches the layout checked in the .clm test,
    // where slots 9 to 11 hold the position.
    EXPECT_FLOAT_EQ(camera.m[0], std::cos(0.5f));
    EXPECT_FLOAT_EQ(camera.m[6], std::sin(0.5f));
    EXPECT_EQ(camera.m[10], 2.0f);
    // The next loads start without a map left over from this one.
    MAP_UnloadMap();

    // .blm has no texture-coordinate animation or turning objects; .clm keeps them.
    dk::MapData map = SquareMap();
    for (auto [dialect, name, keeps] : {std::tuple{dk::TextDialect::Blm, "sq.blm", false},
                                        std::tuple{dk::TextDialect::Clm, "sq.clm", true}}) {
        SCOPED_TRACE(name);
        // The same map data is written out in each dialect and read back, so any difference comes
        // from the dialect alone.
        PutText(name, dk::TextMapString(map, dialect));
        ASSERT_EQ(Load(name), 1) << refusal;
        // A .blm load leaves the animation kind, dv and the object's spin at 0, while a .clm load
        // keeps them.
        EXPECT_EQ(g_Landscape->materials[2].uvAnimKind, keeps ? 1 : 0);
        EXPECT_EQ(g_Landscape->materials[2].uvAnimDv, keeps ? -0.5f : 0.0f);
        EXPECT_EQ(g_Landscape->objects[1].spinMode, keeps ? 1 : 0);
        EXPECT_EQ(g_Landscape->objects[1].spin.y, keeps ? 0.5f : 0.0f);
        // Frame time and flow survive in both dialects.
        EXPECT_EQ(g_Landscape->materials[2].frameTime, 0.25f);
        EXPECT_EQ(g_Landscape->surfaces[2].flow.x, 1.5f);
        MAP_UnloadMap();
    }
}

// The CR LF text must flatten to exactly the fields of the LF text.
TEST_F(TextMap, CrLfLineEndsReadLikeLf) {
    const Fields lf = LoadFields("lf.clm", kHandClm);
    MAP_UnloadMap();
    EXPECT_EQ(LoadFields("crlf.clm", WithCrLf(kHandClm)), lf);
    // The object name is also checked by itself, so a '\r' left at the end of the name line would
    // show here.
    EXPECT_STREQ(g_Landscape->objects[1].name, "crate");
}

// The disk copy is loaded first to give the fields the archived copy must match.
TEST_F(TextMap, MapThatLivesOnlyInAnArchiveLoads) {
    const Fields onDisk = LoadFields("hand.clm", kHandClm);
    MAP_UnloadMap();
    // With the disk file gone, only the archive can supply the map.
    std::filesystem::remove(root / "hand.clm");
    // The entry after the map holds records that must not be read as part of it.
    Blob archive;
    // sizeof counts the closing NUL, so the - 1 keeps it out of the entry. If the next entry's "V1
    // x = 9" were read as part of this map, vertex 1 would change and the comparison below would
    // fail.
    ASSERT_TRUE(dk::MufArchiveBytes({{"graphics/maps/hand.clm", Blob(kHandClm, kHandClm + sizeof kHandClm - 1)},
                                     {"graphics/maps/hand.zzz", Blob{'V', '1', ':', '\t', 'x', ' ', '=', ' ', '9'}}},
                                    &archive));
    Put("maps.muf", archive);
    ASSERT_EQ(MUF_OpenArchive("maps.muf"), MUF_OK);
    // The entry is stored with '/' but asked for with '\\', so the lookup has to match across both
    // separators.
    ASSERT_EQ(Load("graphics\\maps\\hand.clm"), 1) << refusal;
    EXPECT_EQ(Flatten(g_Landscape, true), onDisk);
}

// A small .blm map to which each case appends its lines.
const char kBase[] =
    "T:\tV=3, E=3, S=1, X=1, F=20, M=1, L=0, O=1\n"
    "V1:\tx = 0, y = 0, z = 0\n"
    "V2:\tx = 10, y = 0, z = 0\n"
    "E1:\tvertices = [1, 2], other edge = 0, surface = 1\n"
    "E2:\tvertices = [2, 3], other edge = 0, surface = 1\n"
    "E3:\tvertices = [3, 1], other edge = 0, surface = 1\n"
    "S1:\tedges = [1, 2, 3], material = 1, flowvector = [0, 0, 0], resistance = 0, gravity = [0, -1, 0], "
    "extension = 0\n";

// A user's edited text map on the disk is the one loaded, though an archive holds the shipped
// map of the same name; without the disk file, or with a folder of that name, the archive's map
// loads. One row per dialect.
TEST_F(TextMap, EditedMapOnTheDiskIsReadBeforeTheArchivedOne) {
    // One row per dialect, each with the shipped text that goes into the archive.
    const struct {
        const char* name;
        std::string shipped;
    } rows[] = {{"hand.alm", kHandAlm}, {"base.blm", kBase}, {"hand.clm", kHandClm}};
    // All three maps contain this text, and its first occurrence is the landscape's vertex 1. In
    // the .clm map the object's V1 reads "x = 20,", so it does not match.
    const std::string firstVertex = "V1:\tx = 0,";
    std::vector<dk::MufFile> files;
    for (const auto& row : rows)
        files.push_back({std::string("graphics/maps/") + row.name, Blob(row.shipped.begin(), row.shipped.end())});
    Blob archive;
    ASSERT_TRUE(dk::MufArchiveBytes(files, &archive));
    Put("maps.muf", archive);
    ASSERT_EQ(MUF_OpenArchive("maps.muf"), MUF_OK);
    fs::create_directories(root / "graphics" / "maps");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string edited = row.shipped;
        const size_t at = edited.find(firstVertex);
        ASSERT_NE(at, std::string::npos);
        // Only vertex 1's x changes, to 7, so the x read back shows which copy was loaded: 7 from
        // the disk, 0 from the archive.
        edited.replace(at, firstVertex.size(), "V1:\tx = 7,");
        const std::string path = std::string("graphics\\maps\\") + row.name;
        // The file is written with '/' while the load below asks with '\\', as the game does.
        PutText(std::string("graphics/maps/") + row.name, edited);
        ASSERT_EQ(Load(path), 1) << refusal;
        EXPECT_EQ(g_Landscape->vertices[1].position.x, 7.0f);
        MAP_UnloadMap();
        // Once the disk copy is removed, the same path must fall back to the archived map.
        fs::remove(root / "graphics" / "maps" / row.name);
        ASSERT_EQ(Load(path), 1) << refusal;
        EXPECT_EQ(g_Landscape->vertices[1].position.x, 0.0f);
        MAP_UnloadMap();
        // A folder of the map's name is no map: the archive's map loads.
        fs::create_directory(root / "graphics" / "maps" / row.name);
        ASSERT_EQ(Load(path), 1) << "a folder on the disk hides the archived map: " << refusal;
        EXPECT_EQ(g_Landscape->vertices[1].position.x, 0.0f);
        MAP_UnloadMap();
        // The folder is empty, so remove deletes it and the next row starts with nothing on the
        // disk.
        fs::remove(root / "graphics" / "maps" / row.name);
    }
}

TEST_F(TextMap, NoiseMalformedLinesAndStrayRecordsAreTolerated) {
    struct Case {
        const char* name;
        const char* before;  // put in front of the base map
        const char* after;   // appended to it
        // Each case lists only the fields it changes; the base map's other values are not checked.
        std::initializer_list<std::pair<const char*, const char*>> want;
    };
    // Points worth noting: text after "}" on the closing line of a skipped block is ignored, so
    // vertex 2 stays at 10; "-5" in a frame list reads as 5; a malformed y leaves y and z at 0 but
    // the next line is still read; a vertex record before the totals is dropped while the name
    // record before them is kept; a second totals record changes nothing, so the counts stay 3 and
    // 20.
    const Case cases[] = {
        {"comment holding a record", "", "// V1:\tx = 99, y = 99, z = 99\nV3:\tx = 0, y = 0, z = 10\n",
         {{"vertex 1.x", "0"}, {"vertex 3.z", "10"}}},
        {"skipped block holding records", "",
         "W1:\n{\nV1:\tx = 99, y = 99, z = 99\nO1:\n} V2:\tx = 98, y = 0, z = 0\nV3:\tx = 0, y = 0, z = 10\n",
         {{"vertex 1.x", "0"}, {"vertex 2.x", "10"}, {"vertex 3.z", "10"}}},
        {"lower-case noise between records", "", "this is noise 123 ; ok\nV3:\tx = 0, y = 0, z = 10\n",
         {{"vertex 3.z", "10"}}},
        {"frame list without blanks", "",
         "M1:\tuv's = [0, 0] [1, 0], [0, 1], lmode = 1, mode = 2, frametime = 0.5, nframes = 2, frames = [12,13]\n",
         {{"material 1 frame 0", "12"}, {"material 1 frame 1", "13"}, {"material 1 frame 2", "12"},
          {"material 1 frame 31", "12"}, {"material 1 currentTexture", "12"}}},
        {"frame number with a minus sign", "",
         "M1:\tuv's = [0, 0] [1, 0], [0, 1], lmode = 1, mode = 2, frametime = 0.5, nframes = 2, frames = [-5, 3]\n",
         {{"material 1 frame 0", "5"}, {"material 1 frame 1", "3"}}},
        {"no frames", "",
         "M1:\tuv's = [0, 0] [1, 0], [0, 1], lmode = 1, mode = 2, frametime = 0.5, nframes = 0, frames = []\n"
         "V3:\tx = 0, y = 0, z = 10\n",
         {{"material 1 frameCount", "0"}, {"material 1 frame 0", "0"}, {"vertex 3.z", "10"}}},
        {"malformed line keeps the fields it did not reach", "",
         "V3:\tx = 5, y = oops, z = 7\nF1:\tmode = 1, filename = a.bmp\n",
         {{"vertex 3.x", "5"}, {"vertex 3.y", "0"}, {"vertex 3.z", "0"}, {"texture 1 fileName", "a.bmp"}}},
        {"records outside their arrays are dropped", "",
         "V0:\tx = 9, y = 9, z = 9\nV4:\tx = 9, y = 9, z = 9\nF21:\tmode = 1, filename = far.bmp\n"
         "O2:\n{\nname = far\ntype = 1\ncollision mode = 1\nposition ref = 1\nvertices = 1\n"
         "V0:\tx = 1, y = 2, z = 3\nsurfaces = 0\n}\n"
         "O1:\n{\nname = near\ntype = 2\ncollision mode = 0\nposition ref = 2\nvertices = 2\n"
         "V5:\tx = 1, y = 2, z = 3\nV1:\tx = 4, y = 5, z = 6\nsurfaces = 0\n}\n",
         {{"vertex 1.x", "0"}, {"vertexCount", "3"}, {"object 1 name", "near"}, {"object 1 type", "2"},
          {"object 1 vertex 0.x", "0"}, {"object 1 vertex 1.z", "6"}, {"object 1 surface", "1"}}},
        {"records before the totals and a second totals record",
         "V1:\tx = 9, y = 9, z = 9\nN:\tMap name = early\n", "T:\tV=9, E=9, S=9, X=9, F=9, M=9, L=9, O=9\n",
         {{"vertex 1.x", "0"}, {"vertexCount", "3"}, {"textureCount", "20"}, {"name", "early"}}},
        {"object name of 16 characters with blanks", "",
         "O1:\n{\nname = name of sixteen!\r\ntype = 3\n}\n", {{"object 1 name", "name of sixteen!"}}},
    };
    // Each case is placed around the base map and loaded under the same name, so every case
    // overwrites the last one's file and the map is unloaded before the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fields f = LoadFields("case.blm", std::string(c.before) + kBase + c.after);
        ExpectFields(f, c.want);
        MAP_UnloadMap();
    }
    // Without a totals record there is nothing to fill: an empty map.
    const Fields empty = LoadFields("empty.blm", "V1:\tx = 9, y = 9, z = 9\n");
    ExpectFields(empty, {{"vertexCount", "0"}, {"objectCount", "0"}});
    MAP_UnloadMap();
    // An .alm without texture records still names the default texture.
    PutText("bare.alm", "T:\tV=0, E=0, S=0, X=0, F=0, M=0, L=0, O=0, D=0\n");
    ASSERT_EQ(Load("bare.alm"), 1) << refusal;
    EXPECT_STREQ(g_Landscape->textures[0].fileName, "**DEFAULT TEXTURE**");
    EXPECT_EQ(g_Landscape->lightCount, 1);
}

TEST_F(TextMap, FileEndingInsideARecordStopsReading) {
    struct Case {
        const char* name;
        const char* tail;
        std::initializer_list<std::pair<const char*, const char*>> want;
    };
    // The load still succeeds when the file ends inside a record. A frame list cut after "3, "
    // keeps frame 0 as 3 and its count of 3, but frame 1 and the current texture stay 0, so no
    // padding takes place. A number such as "25" that ends at the file's end is read whole.
    const Case cases[] = {
        {"inside a frame list",
         "M1:\tuv's = [0, 0] [1, 0], [0, 1], lmode = 1, mode = 2, frametime = 0.5, nframes = 3, frames = [3, ",
         {{"material 1 frameCount", "3"}, {"material 1 frame 0", "3"}, {"material 1 frame 1", "0"},
          {"material 1 currentTexture", "0"}}},
        {"inside a skipped block", "W1:\n{\nV3:\tx = 1, y = 1, z = 1\n", {{"vertex 3.x", "0"}}},
        {"inside extension data", "X1:\tnbytes = 3, data : 1 2", {{"extension 1 byte 1", "2"}, {"extension 1 byte 2", "0"}}},
        {"inside a data token", "X1:\tnbytes = 2, data : 1 25", {{"extension 1 byte 1", "25"}}},
        {"inside an object block", "O1:\n{\nname = crate\ntype = 3\ncoll",
         {{"object 1 name", "crate"}, {"object 1 type", "3"}, {"object 1 vertexCount", "0"}}},
        {"inside a texture directory", "D:\tTexture directory = abc", {{"directory", "abc"}}},
        {"inside a comment", "// the end", {{"vertexCount", "3"}}},
    };
    // Each tail goes after the base map, and LoadFields requires the load to succeed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectFields(LoadFields("cut.blm", std::string(kBase) + c.tail), c.want);
        MAP_UnloadMap();
    }
}

TEST_F(TextMap, ContentsThatCannotBeStoredRefuseTheMap) {
    // This name is far longer than the longest texture file name that loads, 515 characters.
    const std::string name600(600, 'n');
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    // Bounds shown here: 33 lights are refused, so 32 is the limit; a frame of 21 is out of range
    // with F=20; edge vertex 9 is out of range with V=3; object surface vref 1 is out of range
    // with a single object vertex; nbytes = 100 with three bytes, or 1000000 object vertices, runs
    // past the end of the file.
    const Case cases[] = {
        {"40 material frames",
         std::string(kBase) + "M1:\tuv's = [0, 0] [1, 0], [0, 1], lmode = 1, mode = 2, frametime = 0.5, nframes = 40, frames = [1]\n",
         "more than 32 frames"},
        {"40 object surface frames",
         std::string(kBase) + "O1:\n{\nname = o\ntype = 1\ncollision mode = 1\nposition ref = 1\nvertices = 3\n"
                              "V0:\tx = 0, y = 0, z = 0\nV1:\tx = 1, y = 0, z = 0\nV2:\tx = 0, y = 0, z = 1\nsurfaces = 1\n"
                              "S0:\tvrefs = [0, 1, 2], uv's = [0, 0], [1, 0], [0, 1], lmode = 1, mode = 1, frametime = 0, "
                              "nframes = 40, frames = [1]\n}\n",
         "more than 32 frames"},
        {"600-character file name", std::string(kBase) + "F1:\tmode = 0, filename = " + name600 + "\n",
         "texture file name too long"},
        {"300 lights", "T:\tV=0, E=0, S=0, X=0, F=0, M=0, L=300, O=0\n", "more than 32 lights"},
        {"33 lights", "T:\tV=0, E=0, S=0, X=0, F=0, M=0, L=33, O=0\n", "more than 32 lights"},
        {"70000 vertices", "T:\tV=70000, E=0, S=0, X=0, F=0, M=0, L=0, O=0\n", "count out of range"},
        {"negative object count", "T:\tV=0, E=0, S=0, X=0, F=0, M=0, L=0, O=-1\n", "count out of range"},
        {"edge vertex beyond the vertices", std::string(kBase) + "E3:\tvertices = [3, 9], other edge = 0, surface = 1\n",
         "edge vertex out of range"},
        {"edge vertex beyond its field", std::string(kBase) + "E3:\tvertices = [3, 65537], other edge = 0, surface = 1\n",
         "edge vertex out of range"},
        {"edge that is its own twin", std::string(kBase) + "E3:\tvertices = [3, 1], other edge = 3, surface = 1\n",
         "twin edge on the same surface"},
        {"surface material", std::string(kBase) + "S1:\tedges = [1, 2, 3], material = 2, flowvector = [0, 0, 0], "
                                                  "resistance = 0, gravity = [0, -1, 0], extension = 0\n",
         "surface material out of range"},
        {"material frame beyond the textures",
         std::string(kBase) + "M1:\tuv's = [0, 0] [1, 0], [0, 1], lmode = 1, mode = 2, frametime = 0.5, nframes = 1, frames = [21]\n",
         "material texture out of range"},
        {"object name of 17 characters", std::string(kBase) + "O1:\n{\nname = seventeen letters\n}\n",
         "object name longer than 16 characters"},
        {"object position beyond the vertices",
         std::string(kBase) + "O1:\n{\nname = o\ntype = 1\ncollision mode = 1\nposition ref = 9\nvertices = 0\nsurfaces = 0\n}\n",
         "object position out of range"},
        {"object vertex reference",
         std::string(kBase) + "O1:\n{\nname = o\ntype = 1\ncollision mode = 1\nposition ref = 1\nvertices = 1\n"
                              "V0:\tx = 0, y = 0, z = 0\nsurfaces = 1\n"
                              "S0:\tvrefs = [0, 1, 0], uv's = [0, 0], [1, 0], [0, 1], lmode = 1, mode = 0, frametime = 0, "
                              "nframes = 1, frames = [1]\n}\n",
         "object surface vertex out of range"},
        {"object vertex list longer than the file",
         std::string(kBase) + "O1:\n{\nname = o\ntype = 1\ncollision mode = 1\nposition ref = 1\nvertices = 1000000\n",
         "object list longer than the file"},
        {"extension data longer than the file", std::string(kBase) + "X1:\tnbytes = 100, data : 1 2 3\n",
         "extension size beyond the end of the file"},
        {"texture directory of 520 characters", std::string(kBase) + "D:\tTexture directory = " + std::string(520, 'd') + "\n",
         "texture directory too long"},
        {"map name of 256 characters", std::string(kBase) + "N:\tMap name = " + std::string(256, 'n') + "\n",
         "map name too long"},
    };
    // The same file name is reused, since each refused load leaves no map behind to unload.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutText("bad.blm", c.text);
        EXPECT_EQ(Load("bad.blm"), 0);
        // The refusal text must contain "Map refused: " followed by the case's reason, so each
        // case also checks which rule refused it.
        EXPECT_NE(refusal.find(std::string("Map refused: ") + c.reason), std::string::npos) << refusal;
        // A refused map leaves no landscape and the loaded flag at 0.
        EXPECT_EQ(g_Landscape, nullptr);
        EXPECT_EQ(g_MapLoaded, 0);
    }
    // The longest names that fit load.
    PutText("long.blm", std::string(kBase) + "D:\tTexture directory = " + std::string(519, 'd') + "\nN:\tMap name = " +
                            std::string(255, 'n') + "\nF1:\tmode = 0, filename = " + std::string(515, 'f') + "\n");
    // Directory 519 loads where 520 is refused, the map name 255 loads where 256 is refused, and a
    // 515-character file name loads.
    ASSERT_EQ(Load("long.blm"), 1) << refusal;
    EXPECT_EQ(std::string(g_MapTextureDirectory), std::string(519, 'd'));
    EXPECT_EQ(std::string(g_MapName), std::string(255, 'n'));
    EXPECT_EQ(std::string(g_Landscape->textures[1].fileName), std::string(515, 'f'));
}

// Every prefix of the hand-written map loads (with the totals it has read) or is refused because
// a list it declares runs past its end; nothing is read or written outside an array.
TEST_F(TextMap, EveryTruncationLoadsOrIsRefusedCleanly) {
    // Every proper prefix of the .clm map, from empty up to one character short, is loaded in
    // turn.
    const std::string full = kHandClm;
    // No "A:" appears before the totals line, so this is the position just after the totals line's
    // newline. Any prefix at least this long holds the full totals.
    const size_t totalsEnd = full.find("A:");
    // PutCuts is given the whole text, and each prefix is then loaded under the name CutName gives
    // for its length.
    PutCuts(Blob(full.begin(), full.end()), ".clm");
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE("cut at " + std::to_string(n));
        const int result = Load(CutName(n, ".clm"));
        // The only refusals accepted are lists that run past the end of the file; any other reason
        // fails the test.
        if (result == 0) {
            const bool listCut = refusal.find("beyond the end of the file") != std::string::npos ||
                                 refusal.find("longer than the file") != std::string::npos;
            EXPECT_TRUE(listCut) << refusal;
            continue;
        }
        // A load that is not refused must return exactly 1.
        ASSERT_EQ(result, 1);
        // Once the totals line is whole, the map's counts come from it: 4 vertices and 1 object,
        // however little of the rest was read.
        if (n >= totalsEnd) {
            EXPECT_EQ(g_Landscape->vertexCount, 4);
            EXPECT_EQ(g_Landscape->objectCount, 1);
        }
    }
}

}  // namespace
}  // namespace maptest
