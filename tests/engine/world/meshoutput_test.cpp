// meshoutput_test.cpp - every mesh-optimiser method's exact output on the
// table of meshes, held by each header's index count and a digest of its
// meshes (material slot, length and indices, in order): a change to the
// strippers or the list reorder that makes other strips shows here, even
// when they still draw the same triangles.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "meshmethods.h"
#include "worldtest.h"

namespace {

// Holds what one method produced for one shape. The index count and the digest are compared
// together, so a change that keeps the count but reorders or regroups indices still fails.
struct Output
{
    // Copied as is from the optimised header's totalIndices field. It is not recomputed from the
    // meshes, so it checks the header's own bookkeeping as well as the strips.
    GeUInt32 totalIndices;
    // A running hash of the mesh count, then each mesh's material slot, length and indices, built
    // by OutputOf.
    GeUInt32 digest;
    // Both fields must match. The test compares with this operator only, through EXPECT_TRUE.
    bool operator==(const Output &o) const
    {
        return totalIndices == o.totalIndices && digest == o.digest;
    }
};

// FNV-1a over 32-bit words.
GeUInt32 Mix(GeUInt32 hash, GeUInt32 word)
{
    // Feeds the word's four bytes lowest first. For 0x00000102 the bytes go in as 0x02, 0x01,
    // 0x00, 0x00, and each byte is XORed in and then multiplied by the FNV prime. Unsigned
    // arithmetic wraps modulo 2^32, so the multiply never overflows into undefined behaviour.
    for (int shift = 0; shift < 32; shift += 8)
        hash = (hash ^ ((word >> shift) & 0xFF)) * 16777619u;
    // The result is meant to be passed back as the next call's hash, so a whole sequence of words
    // chains into one value.
    return hash;
}

Output OutputOf(GpMeshHeader *header, const std::vector<GpMaterial *> &materials)
{
    // Starts from the FNV offset basis and mixes the mesh count first. Splitting the same indices
    // into a different number of meshes therefore changes the digest.
    GeUInt32 hash = Mix(2166136261u, header->meshCount);
    // The meshes sit in one array reached through the header. They are read in array order, so
    // reordering meshes changes the digest too.
    const GpMesh *mesh = GpMeshHeaderGetMeshes(header);
    // With a meshCount of zero the loop is skipped, and the digest is just the basis mixed with 0.
    for (GeUInt32 i = 0; i < header->meshCount; i++)
    {
        // Digests use the material's position in the list rather than its pointer, because the
        // pointers change from run to run while the positions stay fixed.
        GeUInt32 slot = 0;
        // A linear search. A mesh whose material is not in the list ends with slot equal to
        // materials.size(), which is 3 in this test. It still hashes, as that out-of-range slot,
        // instead of stopping the test.
        while (slot < materials.size() && materials[slot] != mesh[i].material)
            slot++;
        // Mixes the length before the indices, so mesh boundaries count. Meshes of 4 then 5
        // indices digest differently from 5 then 4, even when the flattened index run is the same.
        hash = Mix(Mix(hash, slot), mesh[i].numIndices);
        // Reads exactly numIndices entries from each mesh's index pointer. It does not use
        // totalIndices, so the two fields are checked independently.
        for (GeUInt32 k = 0; k < mesh[i].numIndices; k++)
            hash = Mix(hash, mesh[i].indices[k]);
    }
    // The pair returned here is what kPinned holds, keyed as method name, a slash, then shape
    // name.
    return {header->totalIndices, hash};
}

// Method/shape: the output the methods made when the table was written.
const std::map<std::string, Output> kPinned = {
    {"List/grid", {120, 0x168060C4}},
    {"List/turned grid", {378, 0xB0E65E0A}},
    {"List/grid of two materials", {252, 0x78B815F9}},
    {"List/fan", {24, 0x4F030C94}},
    {"List/hub", {180, 0x47F2479D}},
    {"List/wide hub", {690, 0xF2EA8FA3}},
    {"List/two hubs", {387, 0xDCCC4B3F}},
    {"List/cube", {36, 0x29F31CA0}},
    {"List/non-manifold edge", {12, 0xF3A76228}},
    {"List/mixed winding", {12, 0xF12C3B5C}},
    {"List/degenerate", {12, 0xFD227B1D}},
    {"List/duplicate", {12, 0x4F1B3AF8}},
    {"List/soup", {360, 0x0805B4F7}},
    {"List/dense soup", {600, 0xA1CA55E2}},
    {"List/sparse soup", {480, 0xE9178209}},
    {"List/crowded soup", {1800, 0x707AB3D5}},
    {"List/spread soup", {450, 0xF822F2EA}},
    {"List/three materials one translucent", {18, 0x05D69303}},
    {"Trivial/grid", {120, 0x9908B8D5}},
    {"Trivial/turned grid", {378, 0x6640C648}},
    {"Trivial/grid of two materials", {252, 0x25A7B691}},
    {"Trivial/fan", {24, 0x8647D0D5}},
    {"Trivial/hub", {180, 0xA40A96A4}},
    {"Trivial/wide hub", {690, 0x734C1E80}},
    {"Trivial/two hubs", {387, 0x90C48174}},
    {"Trivial/cube", {36, 0x10289409}},
    {"Trivial/non-manifold edge", {12, 0xB8C23611}},
    {"Trivial/mixed winding", {12, 0x152EBBB5}},
    {"Trivial/degenerate", {12, 0x257DBCC4}},
    {"Trivial/duplicate", {12, 0x0C545CE1}},
    {"Trivial/soup", {360, 0x2FD4367B}},
    {"Trivial/dense soup", {600, 0x8E0AD1AE}},
    {"Trivial/sparse soup", {480, 0x5AC26A85}},
    {"Trivial/crowded soup", {1800, 0x14D14DF5}},
    {"Trivial/spread soup", {450, 0xED6C99CA}},
    {"Trivial/three materials one translucent", {18, 0x1FF07D53}},
    {"Default/grid", {54, 0xAC34AF73}},
    {"Default/turned grid", {217, 0x070BB24B}},
    {"Default/grid of two materials", {174, 0x96467D04}},
    {"Default/fan", {22, 0x6203394E}},
    {"Default/hub", {122, 0x42D9CD6E}},
    {"Default/wide hub", {445, 0x4C0AE829}},
    {"Default/two hubs", {763, 0xCF07273E}},
    {"Default/cube", {17, 0x083D2057}},
    {"Default/non-manifold edge", {10, 0x3454F489}},
    {"Default/mixed winding", {15, 0x0B7F906D}},
    {"Default/degenerate", {4, 0xE8214D80}},
    {"Default/duplicate", {10, 0xE721AA9D}},
    {"Default/soup", {341, 0xFCAF528C}},
    {"Default/dense soup", {295, 0xAB6DFE63}},
    {"Default/sparse soup", {641, 0xDB38E3E7}},
    {"Default/crowded soup", {814, 0x38F60CDA}},
    {"Default/spread soup", {531, 0xD61EC169}},
    {"Default/three materials one translucent", {27, 0x2C0D8F89}},
    {"DefaultIgnoreWinding/grid", {54, 0xAC34AF73}},
    {"DefaultIgnoreWinding/turned grid", {209, 0x17465777}},
    {"DefaultIgnoreWinding/grid of two materials", {170, 0x9DC4900C}},
    {"DefaultIgnoreWinding/fan", {22, 0x6203394E}},
    {"DefaultIgnoreWinding/hub", {116, 0x4A3F0E09}},
    {"DefaultIgnoreWinding/wide hub", {423, 0x42EDB8C6}},
    {"DefaultIgnoreWinding/two hubs", {637, 0xE52E5418}},
    {"DefaultIgnoreWinding/cube", {17, 0x083D2057}},
    {"DefaultIgnoreWinding/non-manifold edge", {10, 0x3454F489}},
    {"DefaultIgnoreWinding/mixed winding", {14, 0x7D5ABC88}},
    {"DefaultIgnoreWinding/degenerate", {4, 0xE8214D80}},
    {"DefaultIgnoreWinding/duplicate", {10, 0xE721AA9D}},
    {"DefaultIgnoreWinding/soup", {301, 0x99D8BE19}},
    {"DefaultIgnoreWinding/dense soup", {274, 0xFF53499D}},
    {"DefaultIgnoreWinding/sparse soup", {547, 0x78E28E77}},
    {"DefaultIgnoreWinding/crowded soup", {772, 0xB0195D0A}},
    {"DefaultIgnoreWinding/spread soup", {459, 0x7879CF10}},
    {"DefaultIgnoreWinding/three materials one translucent", {24, 0x2A67C25F}},
    {"Preprocess/grid", {59, 0x80B2A9CD}},
    {"Preprocess/turned grid", {215, 0xB1B4A9AC}},
    {"Preprocess/grid of two materials", {165, 0x56E61C46}},
    {"Preprocess/fan", {17, 0x42D74675}},
    {"Preprocess/hub", {131, 0x582E1976}},
    {"Preprocess/wide hub", {461, 0x47CEDE5F}},
    {"Preprocess/two hubs", {763, 0xCF07273E}},
    {"Preprocess/cube", {17, 0x083D2057}},
    {"Preprocess/non-manifold edge", {10, 0x3454F489}},
    {"Preprocess/mixed winding", {15, 0x0B7F906D}},
    {"Preprocess/degenerate", {4, 0xE8214D80}},
    {"Preprocess/duplicate", {10, 0xE721AA9D}},
    {"Preprocess/soup", {337, 0x4DE834CD}},
    {"Preprocess/dense soup", {295, 0x86C4EE72}},
    {"Preprocess/sparse soup", {641, 0xDB38E3E7}},
    {"Preprocess/crowded soup", {771, 0xC3EC3A82}},
    {"Preprocess/spread soup", {533, 0x39813F22}},
    {"Preprocess/three materials one translucent", {27, 0x2C0D8F89}},
    {"PreprocessIgnoreWinding/grid", {57, 0xD6311223}},
    {"PreprocessIgnoreWinding/turned grid", {202, 0xC87BF50B}},
    {"PreprocessIgnoreWinding/grid of two materials", {156, 0xAEC2CA40}},
    {"PreprocessIgnoreWinding/fan", {16, 0xEDC1C8F2}},
    {"PreprocessIgnoreWinding/hub", {122, 0xA8D320F8}},
    {"PreprocessIgnoreWinding/wide hub", {435, 0x5DCAF8C2}},
    {"PreprocessIgnoreWinding/two hubs", {637, 0xE52E5418}},
    {"PreprocessIgnoreWinding/cube", {17, 0x083D2057}},
    {"PreprocessIgnoreWinding/non-manifold edge", {10, 0x3454F489}},
    {"PreprocessIgnoreWinding/mixed winding", {14, 0x7D5ABC88}},
    {"PreprocessIgnoreWinding/degenerate", {4, 0xE8214D80}},
    {"PreprocessIgnoreWinding/duplicate", {10, 0xE721AA9D}},
    {"PreprocessIgnoreWinding/soup", {293, 0xF73F7991}},
    {"PreprocessIgnoreWinding/dense soup", {268, 0xAE2D1803}},
    {"PreprocessIgnoreWinding/sparse soup", {547, 0x78E28E77}},
    {"PreprocessIgnoreWinding/crowded soup", {713, 0x37C3F8EE}},
    {"PreprocessIgnoreWinding/spread soup", {454, 0x176012E8}},
    {"PreprocessIgnoreWinding/three materials one translucent", {24, 0x2A67C25F}},
    {"Exhaustive/grid", {66, 0x99FA85A3}},
    {"Exhaustive/turned grid", {208, 0x79C60867}},
    {"Exhaustive/grid of two materials", {158, 0x62F965F4}},
    {"Exhaustive/fan", {15, 0x47A5EBCA}},
    {"Exhaustive/hub", {121, 0xD9DDEADC}},
    {"Exhaustive/wide hub", {419, 0x9D72087D}},
    {"Exhaustive/two hubs", {763, 0xCF07273E}},
    {"Exhaustive/cube", {16, 0x33DF5684}},
    {"Exhaustive/non-manifold edge", {10, 0x3454F489}},
    {"Exhaustive/mixed winding", {15, 0x0B7F906D}},
    {"Exhaustive/degenerate", {4, 0xE8214D80}},
    {"Exhaustive/duplicate", {10, 0xE721AA9D}},
    {"Exhaustive/soup", {337, 0xFF59C957}},
    {"Exhaustive/dense soup", {295, 0x3048DEED}},
    {"Exhaustive/sparse soup", {641, 0xE6EC6705}},
    {"Exhaustive/crowded soup", {766, 0xA21F3ED1}},
    {"Exhaustive/spread soup", {537, 0xC99429E7}},
    {"Exhaustive/three materials one translucent", {27, 0x2C0D8F89}},
    {"ExhaustiveIgnoreWinding/grid", {64, 0xE5D96AF2}},
    {"ExhaustiveIgnoreWinding/turned grid", {197, 0x58E13C06}},
    {"ExhaustiveIgnoreWinding/grid of two materials", {150, 0x5524AE71}},
    {"ExhaustiveIgnoreWinding/fan", {15, 0x47A5EBCA}},
    {"ExhaustiveIgnoreWinding/hub", {110, 0x35D0F611}},
    {"ExhaustiveIgnoreWinding/wide hub", {383, 0xC4430006}},
    {"ExhaustiveIgnoreWinding/two hubs", {637, 0xE52E5418}},
    {"ExhaustiveIgnoreWinding/cube", {16, 0x33DF5684}},
    {"ExhaustiveIgnoreWinding/non-manifold edge", {10, 0x3454F489}},
    {"ExhaustiveIgnoreWinding/mixed winding", {14, 0x7D5ABC88}},
    {"ExhaustiveIgnoreWinding/degenerate", {4, 0xE8214D80}},
    {"ExhaustiveIgnoreWinding/duplicate", {10, 0xE721AA9D}},
    {"ExhaustiveIgnoreWinding/soup", {292, 0x8218FAA6}},
    {"ExhaustiveIgnoreWinding/dense soup", {269, 0x4DDE78C2}},
    {"ExhaustiveIgnoreWinding/sparse soup", {547, 0xB0B54793}},
    {"ExhaustiveIgnoreWinding/crowded soup", {708, 0xD57B5C8D}},
    {"ExhaustiveIgnoreWinding/spread soup", {461, 0x182B170D}},
    {"ExhaustiveIgnoreWinding/three materials one translucent", {24, 0x2A67C25F}},
    {"GraphQuick/grid", {56, 0x227CFFF3}},
    {"GraphQuick/turned grid", {207, 0xC10F3782}},
    {"GraphQuick/grid of two materials", {149, 0xED83550F}},
    {"GraphQuick/fan", {15, 0xF9718D1D}},
    {"GraphQuick/hub", {159, 0xDD6134BD}},
    {"GraphQuick/wide hub", {559, 0xCE0970D1}},
    {"GraphQuick/two hubs", {636, 0xD0D6699C}},
    {"GraphQuick/cube", {17, 0x93ED76D1}},
    {"GraphQuick/non-manifold edge", {11, 0xC1EC885D}},
    {"GraphQuick/mixed winding", {12, 0x16D7FDAB}},
    {"GraphQuick/degenerate", {5, 0x258E84C2}},
    {"GraphQuick/duplicate", {9, 0x99CF229E}},
    {"GraphQuick/soup", {314, 0x17E8B385}},
    {"GraphQuick/dense soup", {390, 0x6B2AE146}},
    {"GraphQuick/sparse soup", {589, 0x35236E52}},
    {"GraphQuick/crowded soup", {1143, 0xAC43655A}},
    {"GraphQuick/spread soup", {493, 0x0E427CC7}},
    {"GraphQuick/three materials one translucent", {27, 0x960F34AA}},
    {"GraphQuickIgnoreWinding/grid", {54, 0xC52878AD}},
    {"GraphQuickIgnoreWinding/turned grid", {199, 0x41669B8D}},
    {"GraphQuickIgnoreWinding/grid of two materials", {148, 0xB8D10473}},
    {"GraphQuickIgnoreWinding/fan", {14, 0x80163FDE}},
    {"GraphQuickIgnoreWinding/hub", {114, 0xAC399FCA}},
    {"GraphQuickIgnoreWinding/wide hub", {401, 0x7F7B6DA1}},
    {"GraphQuickIgnoreWinding/two hubs", {386, 0xAC7049F3}},
    {"GraphQuickIgnoreWinding/cube", {17, 0xD13849D5}},
    {"GraphQuickIgnoreWinding/non-manifold edge", {10, 0x2E2D9BA9}},
    {"GraphQuickIgnoreWinding/mixed winding", {6, 0x7053FD83}},
    {"GraphQuickIgnoreWinding/degenerate", {4, 0x5E4C5E90}},
    {"GraphQuickIgnoreWinding/duplicate", {8, 0xB40BEFAC}},
    {"GraphQuickIgnoreWinding/soup", {219, 0xEC525525}},
    {"GraphQuickIgnoreWinding/dense soup", {195, 0xFFC20C6B}},
    {"GraphQuickIgnoreWinding/sparse soup", {480, 0x23348E84}},
    {"GraphQuickIgnoreWinding/crowded soup", {592, 0x26D5A488}},
    {"GraphQuickIgnoreWinding/spread soup", {378, 0x85B915EA}},
    {"GraphQuickIgnoreWinding/three materials one translucent", {24, 0xC25EEBEB}},
    {"GraphTunnel/grid", {59, 0xA3EFFCE6}},
    {"GraphTunnel/turned grid", {179, 0xABA8E03A}},
    {"GraphTunnel/grid of two materials", {142, 0x0B22F367}},
    {"GraphTunnel/fan", {15, 0xF9718D1D}},
    {"GraphTunnel/hub", {152, 0x09AD95B3}},
    {"GraphTunnel/wide hub", {544, 0xF4476F8C}},
    {"GraphTunnel/two hubs", {636, 0xD0D6699C}},
    {"GraphTunnel/cube", {17, 0xC5FB95C0}},
    {"GraphTunnel/non-manifold edge", {11, 0xC1EC885D}},
    {"GraphTunnel/mixed winding", {12, 0x16D7FDAB}},
    {"GraphTunnel/degenerate", {5, 0x258E84C2}},
    {"GraphTunnel/duplicate", {9, 0x99CF229E}},
    {"GraphTunnel/soup", {315, 0x618C6265}},
    {"GraphTunnel/dense soup", {381, 0x9335893C}},
    {"GraphTunnel/sparse soup", {589, 0x35236E52}},
    {"GraphTunnel/crowded soup", {1159, 0xFD216761}},
    {"GraphTunnel/spread soup", {489, 0xE981A18E}},
    {"GraphTunnel/three materials one translucent", {27, 0x960F34AA}},
    {"GraphTunnelIgnoreWinding/grid", {55, 0x25DA9AAE}},
    {"GraphTunnelIgnoreWinding/turned grid", {173, 0x345B22F4}},
    {"GraphTunnelIgnoreWinding/grid of two materials", {141, 0x2A88B243}},
    {"GraphTunnelIgnoreWinding/fan", {14, 0x80163FDE}},
    {"GraphTunnelIgnoreWinding/hub", {113, 0x6050EEBC}},
    {"GraphTunnelIgnoreWinding/wide hub", {398, 0x768A17E8}},
    {"GraphTunnelIgnoreWinding/two hubs", {386, 0xAC7049F3}},
    {"GraphTunnelIgnoreWinding/cube", {16, 0x10275CB4}},
    {"GraphTunnelIgnoreWinding/non-manifold edge", {10, 0x2E2D9BA9}},
    {"GraphTunnelIgnoreWinding/mixed winding", {6, 0x7053FD83}},
    {"GraphTunnelIgnoreWinding/degenerate", {4, 0x5E4C5E90}},
    {"GraphTunnelIgnoreWinding/duplicate", {8, 0xB40BEFAC}},
    {"GraphTunnelIgnoreWinding/soup", {211, 0x800B61DB}},
    {"GraphTunnelIgnoreWinding/dense soup", {192, 0xF3DF6FBC}},
    {"GraphTunnelIgnoreWinding/sparse soup", {480, 0x23348E84}},
    {"GraphTunnelIgnoreWinding/crowded soup", {589, 0x83513F2F}},
    {"GraphTunnelIgnoreWinding/spread soup", {384, 0x6A187DF0}},
    {"GraphTunnelIgnoreWinding/three materials one translucent", {24, 0xC25EEBEB}},
    {"GraphNoStripEdges/grid", {195, 0xF6C39856}},
    {"GraphNoStripEdges/turned grid", {579, 0x50986713}},
    {"GraphNoStripEdges/grid of two materials", {482, 0xFA0168E2}},
    {"GraphNoStripEdges/fan", {45, 0x64C3F443}},
    {"GraphNoStripEdges/hub", {255, 0x54907727}},
    {"GraphNoStripEdges/wide hub", {959, 0x4A20E782}},
    {"GraphNoStripEdges/two hubs", {765, 0x95C58F60}},
    {"GraphNoStripEdges/cube", {57, 0x0CDCFACE}},
    {"GraphNoStripEdges/non-manifold edge", {15, 0xD946A36B}},
    {"GraphNoStripEdges/mixed winding", {19, 0xB4DB4CA7}},
    {"GraphNoStripEdges/degenerate", {9, 0x8F1577FD}},
    {"GraphNoStripEdges/duplicate", {21, 0xB5278AD3}},
    {"GraphNoStripEdges/soup", {413, 0x43E4D9B8}},
    {"GraphNoStripEdges/dense soup", {543, 0x9E222AB2}},
    {"GraphNoStripEdges/sparse soup", {683, 0xA059E374}},
    {"GraphNoStripEdges/crowded soup", {1721, 0x8403D3DF}},
    {"GraphNoStripEdges/spread soup", {597, 0xDD052C31}},
    {"GraphNoStripEdges/three materials one translucent", {27, 0x960F34AA}},
};

// An empty fixture. Set-up comes from WorldTest, and each instance gets one entry of kMethods as
// its parameter.
class MeshOutputTest : public WorldTest, public ::testing::WithParamInterface<Method>
{
};

// Runs every shape through one method and compares each result with its pinned entry. Each shape
// is checked with a non-fatal expectation, so one run reports all the shapes that drifted, not
// just the first.
TEST_P(MeshOutputTest, EveryMeshGivesThePinnedIndices)
{
    // The parameter supplies the name used in the keys, the method and data handed to the stripper
    // set-up, and the strip flag.
    const Method &m = GetParam();
    // The order of this list fixes the slot numbers that OutputOf hashes. Swapping two entries
    // would change every digest that involves them, even with identical strips.
    std::vector<GpMaterial *> materials = {MakeMaterial(255, 0, 0), MakeMaterial(0, 0, 255, 128),
                                           MakeMaterial(0, 255, 0)};
    // Sets the stripping method before any mesh is optimised in this run. It must come before the
    // loop, since _gpMeshOptimise is called without a method argument.
    GpMeshSetTriStripMethod(m.method, m.data);
    // Each shape gets a freshly built mesh from its own triangle list with the same materials. No
    // state from one shape's header is reused for the next.
    for (const Shape &shape : Shapes())
    {
        // Must match the table exactly, spaces in shape names included. For example, method
        // Default with shape grid gives "Default/grid", pinned as {54, 0xAC34AF73}.
        const std::string key = std::string(m.name) + "/" + shape.name;
        // The second argument is 1 only for methods flagged strip and 0 otherwise. This is why the
        // List and Trivial rows keep the full triangle-list counts, such as 120 for grid.
        GpMeshHeader *header =
            _gpMeshOptimise(MakeBuildMesh(shape.triangles, materials), m.strip ? 1 : 0);
        // A null header stops this parameter's test at once, since OutputOf would dereference it.
        ASSERT_NE(header, nullptr) << key;
        // Taken before the header is destroyed on the next line. Output holds only plain values,
        // so it stays valid afterwards.
        const Output got = OutputOf(header, materials);
        _gpMeshDestroy(header);
        // A key absent from kPinned counts as a failure rather than being skipped. A new method or
        // shape therefore needs a new row.
        auto pinned = kPinned.find(key);
        // Room for the longest key in the table plus the quoting and the two numbers. snprintf
        // truncates anything longer instead of writing past the buffer.
        char line[160];
        // Formats the failure message as a table row in kPinned's own layout. Here the digest is
        // padded to eight hex digits, so a changed result can be pasted into the table as is.
        snprintf(line, sizeof(line), "    {\"%s\", {%u, 0x%08X}},", key.c_str(), got.totalIndices,
                 got.digest);
        // On failure, prints the row for what was actually produced. This shows the new value
        // whether the entry was missing or different.
        EXPECT_TRUE(pinned != kPinned.end() && pinned->second == got) << line;
    }
    // Materials are created once per method and freed only after every shape has been optimised
    // and its header destroyed.
    for (GpMaterial *material : materials)
        GpMaterialDestroy(material);
}

// Makes one test per entry of kMethods. Each test is named after the method's name, so these names
// must be distinct and use only characters gtest accepts in test names.
INSTANTIATE_TEST_SUITE_P(Methods, MeshOutputTest, ::testing::ValuesIn(kMethods),
                         [](const ::testing::TestParamInfo<Method> &info) {
                             // Copied into a std::string because the parameter's name is turned
                             // into a std::string here before gtest gets it.
                             return std::string(info.param.name);
                         });

} // namespace
