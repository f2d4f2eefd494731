#include "bridge/page_scripts.h"

#include <nlohmann/json.hpp>

#include "bridge/channel_family.h"
#include "bridge/event_scripts.h"
#include "support/embedded_file.h"
#include "support/fatal.h"
#include "support/script_template.h"

namespace pavo {
namespace generated {
std::span<const EmbeddedFile> ScriptTemplates();
}  // namespace generated

namespace {

nlohmann::json PatternValue(BridgePattern pattern) {
  switch (pattern) {
    case BridgePattern::kBrownfield: return {{"pattern", "brownfield"}};
  }
  Fatal("unknown bridge pattern");
}

std::string RenderMetadataScript(const WebviewScriptParams& params) {
  std::string script(ScriptTemplate("metadata.js"));
  RenderTemplate(script, "__TEMPLATE_window_label__", params.window_label);
  RenderTemplate(script, "__TEMPLATE_webview_label__", params.webview_label);
  return script;
}

std::string RenderInitializationScript(const RunScripts& run, const WebviewScriptParams& params) {
  std::string pattern(ScriptTemplate("pattern.js"));
  RenderTemplate(pattern, "__TEMPLATE_pattern__", PatternValue(params.security.bridge_pattern));

  std::string ipc(ScriptTemplate("ipc.js"));
  RenderTemplate(ipc, "__TEMPLATE_isolation_origin__", "");

  std::string core(ScriptTemplate("core.js"));
  RenderTemplate(core, "__TEMPLATE_protocol_scheme__", params.scheme);
  RenderTemplate(core, "__TEMPLATE_os_name__", run.os_name);

  std::string bundle(ScriptTemplate("initialization.js"));
  RenderRaw(bundle, "__RAW_freeze_prototype__",
            params.security.freeze_object_prototype ? "Object.freeze(Object.prototype)" : "");
  RenderRaw(bundle, "__RAW_pattern_script__", pattern);
  RenderRaw(bundle, "__RAW_ipc_script__", ipc);
  RenderRaw(bundle, "__RAW_core_script__", core);
  RenderRaw(bundle, "__RAW_event_initialization_script__",
            ScriptTemplate("event_initialization.js"));
  return bundle;
}

}  // namespace

std::string_view ScriptTemplate(std::string_view file_name) {
  for (const EmbeddedFile& file : generated::ScriptTemplates()) {
    if (file.key == file_name) {
      return {reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()};
    }
  }
  Fatal("missing script template " + std::string(file_name));
}

std::string RenderInvokeScript(const InvokeKey& key, const PlatformFacts& platform) {
  std::string script(ScriptTemplate("invoke.js"));
  RenderRaw(script, "__RAW_process_ipc_message_fn__", ScriptTemplate("process_ipc_message.js"));
  RenderTemplate(script, "__TEMPLATE_os_name__", platform.os_name);
  RenderTemplate(script, "__TEMPLATE_fetch_channel_data_command__", kFetchChannelDataCommand);
  RenderTemplate(script, "__TEMPLATE_invoke_key__", key.text());
  return script;
}

std::string RenderPathFamilyScript(const PlatformFacts& platform) {
  std::string script(ScriptTemplate("path_family.js"));
  RenderTemplate(script, "__TEMPLATE_sep__", platform.path_separator);
  RenderTemplate(script, "__TEMPLATE_delimiter__", platform.path_delimiter);
  return script;
}

std::string RenderEventFamilyScript() {
  std::string script(ScriptTemplate("event_family.js"));
  RenderRaw(script, "__RAW_unregister_listener_function__", UnregisterListenerFunction());
  return script;
}

std::string RenderWindowFamilyScript(const PlatformFacts& platform) {
  std::string script(ScriptTemplate("window_family.js"));
  RenderTemplate(script, "__TEMPLATE_os_name__", platform.os_name);
  return script;
}

std::string WrapFamilyScript(std::string_view script) {
  return "(function () { " + std::string(script) + " })();";
}

RunScripts RenderRunScripts(const InvokeKey& key, const PlatformFacts& platform) {
  return RunScripts{
      .os_name = platform.os_name,
      .invoke = RenderInvokeScript(key, platform),
      .family_scripts = {RenderPathFamilyScript(platform), RenderEventFamilyScript(),
                         RenderWindowFamilyScript(platform)},
  };
}

std::vector<std::string> BuildWebviewScripts(const RunScripts& run,
                                             const WebviewScriptParams& params) {
  std::vector<std::string> scripts;
  scripts.emplace_back(ScriptTemplate("internals.js"));
  scripts.push_back(run.invoke);
  scripts.push_back(RenderMetadataScript(params));
  scripts.push_back(RenderInitializationScript(run, params));
  for (const std::string& family_script : run.family_scripts) {
    scripts.push_back(WrapFamilyScript(family_script));
  }
  scripts.insert(scripts.end(), params.own_scripts.begin(), params.own_scripts.end());
  return scripts;
}

std::string MessageChannelScript(std::string_view post_function_expression) {
  std::string script(ScriptTemplate("message_channel.js"));
  RenderRaw(script, "__RAW_post_message_function__", post_function_expression);
  return script;
}

}  // namespace pavo
