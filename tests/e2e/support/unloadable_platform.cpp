// A platform plugin that Qt finds but cannot load, as one built against another Qt or missing
// one of its libraries would be: it refers to data that no library has, which the dynamic
// loader must resolve as it loads the plugin, and cannot.
#include <qpa/qplatformintegrationplugin.h>

extern "C" int personnel_data_that_no_library_has;
// Taken in a constant, so that the reference stays whatever the optimiser makes of the rest.
extern "C" __attribute__((used)) int *const personnel_unloadable_reference = &personnel_data_that_no_library_has;

class UnloadablePlatform : public QPlatformIntegrationPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformIntegrationFactoryInterface_iid FILE "unloadable_platform.json")
public:
    QPlatformIntegration *create(const QString &, const QStringList &) override { return nullptr; }
};

#include "unloadable_platform.moc"
