// cengineplugins.cpp - the plugin attach table: after the world layer, which
// is always attached, each plugin whose bit is set, in this order.
#include "app/cengineplugins.h"

#include "app/cenginesystem.h"
#include "plugin/collis/colldata.h"
#include "plugin/hanim/gphanim.h"
#include "plugin/matfx/gpmatfx.h"
#include "plugin/ptank/gpptank.h"
#include "plugin/random/gprandom.h"
#include "plugin/skin2/gpskin.h"
#include "plugin/userdata/gpusrdat.h"

const EnginePluginAttach kEnginePluginAttaches[] = {
    {PLUGIN_MATFX, "material effects", GpMatFXPluginAttach},
    {PLUGIN_PTANK, "particle tank", GpPTankPluginAttach},
    {PLUGIN_COLLISION, "collision", GpCollisionPluginAttach},
    {PLUGIN_USERDATA, "user data", GpUserDataPluginAttach},
    {PLUGIN_HANIM, "hierarchical animation", GpHAnimPluginAttach},
    {PLUGIN_SKIN, "skin", GpSkinPluginAttach},
    {PLUGIN_RANDOM, "random numbers", GpRandomPluginAttach},
};

const int kEnginePluginAttachCount = sizeof(kEnginePluginAttaches) / sizeof(kEnginePluginAttaches[0]);
