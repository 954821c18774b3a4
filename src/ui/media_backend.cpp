#include "ui/media_backend.h"

#include <dlfcn.h>
#include <gst/gst.h>

namespace ui {

namespace {

// The elements of the player's pipeline, and what its first MP3 file asks for.
constexpr const char* kPlayerElements[] = {
    "uridecodebin", "decodebin",    "queue",         "input-selector", "identity",
    "tee",          "audioconvert", "audioresample", "volume",         "autoaudiosink",
    "videoconvert", "videoscale",   "id3demux",      "mpegaudioparse", "mpg123audiodec"};

template <typename Function> Function find(void* library, const char* name) {
    return reinterpret_cast<Function>(dlsym(library, name));
}

} // namespace

// GStreamer is opened here rather than linked: linked into the module, it would load with
// the module, on whatever thread loads it. It stays open: the player's plugin uses the
// very same library later.
void loadMediaBackend() {
    void* gst = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!gst)
        return;
    const auto initCheck = find<decltype(&gst_init_check)>(gst, "gst_init_check");
    const auto makeElement =
        find<decltype(&gst_element_factory_make)>(gst, "gst_element_factory_make");
    const auto unref = find<decltype(&gst_object_unref)>(gst, "gst_object_unref");
    const auto registry = find<decltype(&gst_registry_get)>(gst, "gst_registry_get");
    const auto features =
        find<decltype(&gst_registry_get_feature_list)>(gst, "gst_registry_get_feature_list");
    const auto providerType = find<decltype(&gst_device_provider_factory_get_type)>(
        gst, "gst_device_provider_factory_get_type");
    const auto loadFeature =
        find<decltype(&gst_plugin_feature_load)>(gst, "gst_plugin_feature_load");
    const auto freeFeatures =
        find<decltype(&gst_plugin_feature_list_free)>(gst, "gst_plugin_feature_list_free");
    if (!initCheck || !makeElement || !unref || !registry || !features || !providerType ||
        !loadFeature || !freeFeatures)
        return;
    // Reads the plugin registry, or builds it on the first start after plugins changed.
    if (!initCheck(nullptr, nullptr, nullptr))
        return;
    for (const char* name : kPlayerElements)
        if (GstElement* element = makeElement(name, nullptr))
            unref(element);
    // The lists of sound and video devices come from the device providers' plugins.
    GList* providers = features(registry(), providerType());
    for (GList* item = providers; item; item = item->next)
        if (GstPluginFeature* loaded = loadFeature(static_cast<GstPluginFeature*>(item->data)))
            unref(loaded);
    freeFeatures(providers);
}

} // namespace ui
