-- One headless Ardour session (ardour7-lua, "None (Dummy)" backend) around one Brisvane LV2
-- instance. Run by ArdourSessionTest.cpp twice, with the session folder in BRISVANE_SESSION_DIR:
-- with BRISVANE_SESSION_STEP "create" it makes the session and works it, with "reopen" it opens
-- it again (in a process of its own: ardour7-lua does not close a session it reopened). It
-- prints what Ardour shows, one fact a line:
--   CATEGORY <category>            PRESET <label>           CONTROL <label> <value>
--   STATE <step> <state text>      (the plug-in's state as Ardour saved it after the step)
io.stdout:setvbuf ("no")

local uri = "https://www.tovarin.audio/plugins/brisvane"
local folder = os.getenv ("BRISVANE_SESSION_DIR")
local settle = 400000 -- µs of running engine for a change to reach the plug-in and back

AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_sample_rate (48000)
AudioEngine:start (false)

local reopening = os.getenv ("BRISVANE_SESSION_STEP") == "reopen"

for info in ARDOUR.LuaAPI.list_plugins ():iter () do
	if info.unique_id == uri and info.type == ARDOUR.PluginType.LV2 and not reopening then
		print ("CATEGORY " .. info.category)
		for preset in info:get_presets (false):iter () do
			print ("PRESET " .. preset.label)
		end
	end
end

local function plugin_insert (session)
	for route in session:get_routes ():iter () do
		local processor = route:nth_plugin (0)
		if not processor:isnil () then return processor end
	end
end

-- The property control with this label ("Bypass", "Input", ...).
local function control (processor, label)
	local automatable = processor:to_automatable ()
	for parameter in automatable:all_automatable_params ():iter () do
		local c = automatable:automation_control (parameter, false)
		if c:desc ().label == label then return c end
	end
end

-- Saves the session and prints the plug-in's state from the newest state folder Ardour wrote.
local function save_and_print_state (session, step)
	ARDOUR.LuaAPI.usleep (settle)
	session:save_state ("", false, false, false, false, false)
	local newest = io.popen ("ls -td '" .. folder .. "'/s/plugins/*/state*/ | head -1"):read ("*l")
	local text = io.open (newest .. "state.ttl"):read ("*a")
	print ("STATE " .. step .. " " .. (text:match ("StateString> \"([^\"]*)\"") or ""))
end

if reopening then
	local session = load_session (folder .. "/s", "s")
	save_and_print_state (session, "reopened")

	-- For the record only: Ardour 7.3's controls of LV2 parameters hold what Ardour itself last
	-- set, never a value the plug-in reports, and a session keeps none of them (its
	-- PluginPropertyControl), so after a reopen they read 0 whatever the plug-in runs at.
	local processor = plugin_insert (session)
	for _, label in ipairs ({ "Bypass", "Input", "Drive", "Output" }) do
		print ("CONTROL " .. label .. " " .. control (processor, label):get_value ())
	end

	close_session ()
	return
end

local session = create_session (folder .. "/s", "s", 48000)
local tracks = session:new_audio_track (2, 2, nil, 1, "Track", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local processor = ARDOUR.LuaAPI.new_plugin (session, uri, ARDOUR.PluginType.LV2, "")
tracks:front ():add_processor_by_index (processor, 0, nil, true)
local insert = processor:to_insert ()
save_and_print_state (session, "fresh")

-- The host's Bypass control, then its own bypass (the plug-in's `enabled` port).
control (processor, "Bypass"):set_value (1, PBD.GroupControlDisposition.NoGroup)
save_and_print_state (session, "bypass-control-on")
control (processor, "Bypass"):set_value (0, PBD.GroupControlDisposition.NoGroup)
save_and_print_state (session, "bypass-control-off")
insert:enable (false)
save_and_print_state (session, "deactivated")
insert:enable (true)
save_and_print_state (session, "activated")

-- A setting made with Ardour's controls, then a preset from its menu over it, with the
-- plug-in bypassed (which no preset changes).
control (processor, "Input"):set_value (6, PBD.GroupControlDisposition.NoGroup)
control (processor, "Drive"):set_value (0.5, PBD.GroupControlDisposition.NoGroup)
control (processor, "Output"):set_value (-3, PBD.GroupControlDisposition.NoGroup)
save_and_print_state (session, "set")
control (processor, "Bypass"):set_value (1, PBD.GroupControlDisposition.NoGroup)
local plugin = insert:plugin (0)
plugin:load_preset (plugin:preset_by_label ("Console Warm"))
save_and_print_state (session, "preset")

close_session ()
