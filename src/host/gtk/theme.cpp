#include "host/gtk/theme.h"

#include <gtk/gtk.h>

#include <cstring>

namespace pavo::gtk {
namespace {
constexpr const char* kInterfaceSchema = "org.gnome.desktop.interface";
}  // namespace

DesktopTheme::DesktopTheme() {
  // Looking the schema up first: GSettings aborts on a schema it lacks.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, kInterfaceSchema, TRUE);
  if (!schema) return;
  bool has_key = g_settings_schema_has_key(schema, "color-scheme");
  g_settings_schema_unref(schema);
  if (has_key) settings_.reset(g_settings_new(kInterfaceSchema));
}

Theme DesktopTheme::Current() const {
  if (!settings_) return Theme::kLight;
  gchar* scheme = g_settings_get_string(settings_.get(), "color-scheme");
  bool dark = scheme && std::strcmp(scheme, "prefer-dark") == 0;
  g_free(scheme);
  return dark ? Theme::kDark : Theme::kLight;
}

void DesktopTheme::Watch(std::function<void()> changed) {
  changed_ = std::move(changed);
  if (settings_) {
    g_signal_connect(settings_.get(), "changed::color-scheme", G_CALLBACK(OnChanged), this);
  }
}

void DesktopTheme::OnChanged(GSettings*, gchar*, gpointer self) {
  auto* theme = static_cast<DesktopTheme*>(self);
  if (theme->changed_) theme->changed_();
}

Theme ResolveTheme(const std::optional<Theme>& configured, const DesktopTheme& desktop) {
  return configured ? *configured : desktop.Current();
}

void ApplyWindowTheme(Theme theme) {
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", theme == Theme::kDark, nullptr);
  }
}

}  // namespace pavo::gtk
