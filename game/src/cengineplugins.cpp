// cengineplugins.cpp - the plugin attach table: after the world layer, which
// is always attached, each plugin whose bit is set, in this order.
#include "src/cengineplugins.h"

#include "plugin/hanim/gphanim.h"
#include "plugin/matfx/gpmatfx.h"
#include "plugin/ptank/gpptank.h"
#include "plugin/random/gprandom.h"
#include "plugin/userdata/gpusrdat.h"
#include "src/cenginesystem.h"

namespace
{
// A plugin the engine does not provide yet: its bit selects nothing until it
// lands (collision, skin).
BOOL (*const kPluginNotInEngineYet)(void) = nullptr;
} // namespace

const EnginePluginAttach kEnginePluginAttaches[] = {
    {PLUGIN_MATFX, "material effects", GpMatFXPluginAttach},
    {PLUGIN_PTANK, "particle tank", GpPTankPluginAttach},
    {PLUGIN_COLLISION, "collision", kPluginNotInEngineYet},
    {PLUGIN_USERDATA, "user data", GpUserDataPluginAttach},
    {PLUGIN_HANIM, "hierarchical animation", GpHAnimPluginAttach},
    {PLUGIN_SKIN, "skin", kPluginNotInEngineYet},
    {PLUGIN_RANDOM, "random numbers", GpRandomPluginAttach},
};

const int kEnginePluginAttachCount = sizeof(kEnginePluginAttaches) / sizeof(kEnginePluginAttaches[0]);
