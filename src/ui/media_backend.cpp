#include "ui/media_backend.h"

#include <QLibrary>
#include <QLibraryInfo>
#include <dlfcn.h>
#include <gst/gst.h>

namespace ui {

namespace {

// The elements of the player's pipeline, and what its first MP3 file asks for.
constexpr const char* kPlayerElements[] = {
    "uridecodebin", "decodebin",    "queue",         "input-selector", "identity",
    "tee",          "audioconvert", "audioresample", "volume",         "autoaudiosink",
    "videoconvert", "videoscale",   "id3demux",      "mpegaudioparse", "mpg123audiodec"};

// Qt's own media backend plugin, as the first player will ask for it. Loaded here, the
// libraries it links (GL, Wayland, udev, Qt Network among them) load on this thread
// rather than inside the first player's constructor; it stays loaded.
void loadQtBackendPlugin() {
    const QString backend = qEnvironmentVariable("QT_MEDIA_BACKEND", QStringLiteral("gstreamer"));
    QLibrary plugin(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                    QStringLiteral("/multimedia/lib%1mediaplugin").arg(backend));
    plugin.load();
}

template <typename Function> Function find(void* library, const char* name) {
    return reinterpret_cast<Function>(dlsym(library, name));
}

} // namespace

// GStreamer is opened here rather than linked: linked into the module, it would load with
// the module, on whatever thread loads it. It stays open: the player's plugin uses the
// very same library later.
void loadMediaBackend() {
    loadQtBackendPlugin();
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
    const auto hasClasses = find<decltype(&gst_device_provider_factory_has_classes)>(
        gst, "gst_device_provider_factory_has_classes");
    const auto setRank =
        find<decltype(&gst_plugin_feature_set_rank)>(gst, "gst_plugin_feature_set_rank");
    if (!initCheck || !makeElement || !unref || !registry || !features || !providerType ||
        !loadFeature || !freeFeatures || !hasClasses || !setRank)
        return;
    // Reads the plugin registry, or builds it on the first start after plugins changed.
    if (!initCheck(nullptr, nullptr, nullptr))
        return;
    for (const char* name : kPlayerElements)
        if (GstElement* element = makeElement(name, nullptr))
            unref(element);
    // The player's backend watches the devices of every provider of rank when it starts.
    // It plays to a sound output and never uses a camera or a Vulkan device: the other
    // providers are left out in this process (the one that opens Vulkan loads every
    // graphics driver, tens of milliseconds on the window's thread). Those of sound are
    // loaded now.
    GList* providers = features(registry(), providerType());
    for (GList* item = providers; item; item = item->next) {
        auto* provider = static_cast<GstPluginFeature*>(item->data);
        if (!hasClasses(reinterpret_cast<GstDeviceProviderFactory*>(provider), "Audio"))
            setRank(provider, GST_RANK_NONE);
        else if (GstPluginFeature* loaded = loadFeature(provider))
            unref(loaded);
    }
    freeFeatures(providers);
}

} // namespace ui
