-- Ardour 7 headless (ardour7-lua) side of scripts/test-daw: builds a session that plays the
-- plug-in, changes and reads back parameters, and measures an exported WAV.
--
--   ardour7-lua ardour-session.lua plugins <scratch-session-dir>
--   ardour7-lua ardour-session.lua make <session-dir> <name> <vst3|lv2|none> [plug-in name] [latency]
--   ardour7-lua ardour-session.lua set-parameter <session-dir> <name> <parameter> <value>
--   ardour7-lua ardour-session.lua get-parameter <session-dir> <name> <parameter>
--   ardour7-lua ardour-session.lua analyse <export.wav>
--   ardour7-lua ardour-session.lua same-audio <export.wav> <export.wav>
--
-- The pattern at 120 BPM: two lead-in bars of overlapping hits, whose sound depends on everything
-- the plug-in has done since the host started it (so two exports agree only if it is
-- deterministic), then four timed bars of short drum notes on a 16th-note grid (6000 samples at
-- 48 kHz), each followed 60 ms later by All Sound Off, so that every timed hit rises out of exact
-- silence and its first non-zero sample is its onset to the sample. Ardour 7.3's Lua cannot
-- create a MIDI region, so the region is written into the session file Ardour saved, beside a
-- Standard MIDI File written here.

-- Ardour's Lua tool may crash on its way out; what was printed must be out by then.
io.stdout:setvbuf ("line")

local sampleRate = 48000
local ticksPerBeat = 1920               -- Ardour's beat ticks; the MIDI file uses the same
local samplesPerSixteenth = sampleRate / 8   -- 120 BPM
local leadInBars = 2
local bars = 4                          -- timed
-- Sixteenths of one bar that carry a hit, and the note of each (36 kick, 38 snare, 42 hat).
local pattern = { { 0, 36 }, { 2, 42 }, { 4, 38 }, { 6, 42 }, { 7, 36 }, { 8, 36 }, { 10, 42 }, { 12, 38 }, { 14, 42 }, { 15, 42 } }
local noteTicks = 10                    -- about 2.6 ms: a note-off well inside the host block
local soundOffTicks = 230               -- about 60 ms after the note-on

local function fail (message)
    io.stderr:write ("test-daw: " .. message .. "\n")
    os.exit (1)
end

local totalBars = leadInBars + bars

-- The timed hits, in 16ths from the region start.
local function hitPositions ()
    local hits = {}
    for bar = leadInBars, totalBars - 1 do
        for _, h in ipairs (pattern) do
            hits[#hits + 1] = { sixteenth = bar * 16 + h[1], note = h[2] }
        end
    end
    return hits
end

local function startEngine ()
    ARDOUR.config ():set_hide_dummy_backend (false)
    local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
    if not backend then fail ("the Dummy backend is not available") end
    backend:set_sample_rate (sampleRate)
    backend:set_buffer_size (1024)
end

local function readFile (path)
    local f = io.open (path, "rb")
    if not f then fail ("cannot read " .. path) end
    local content = f:read ("a")
    f:close ()
    return content
end

local function writeFile (path, content)
    local f = io.open (path, "wb")
    if not f then fail ("cannot write " .. path) end
    f:write (content)
    f:close ()
end

--============================================================================== the MIDI file
local function variableLength (n)
    local bytes = string.char (n & 0x7f)
    n = n >> 7
    while n > 0 do
        bytes = string.char ((n & 0x7f) | 0x80) .. bytes
        n = n >> 7
    end
    return bytes
end

local function patternMidiFile ()
    local events = {}
    local function add (tick, bytes) events[#events + 1] = { tick = tick, bytes = bytes, order = #events } end
    -- Ardour keeps a region's controllers as automation and plays only changes of value, so
    -- All Sound Off's value alternates (the plug-in, like most receivers, ignores it).
    local soundOffs = 0
    local function soundOff (tick)
        soundOffs = soundOffs + 1
        add (tick, string.char (0xb9, 120, soundOffs % 2))
    end
    local sixteenthTicks = ticksPerBeat // 4
    for s = 0, leadInBars * 16 - 4, 2 do
        local note = 36 + (s * 5) % 12
        add (s * sixteenthTicks, string.char (0x99, note, 40 + s * 2))
        add (s * sixteenthTicks + noteTicks, string.char (0x89, note, 0))
    end
    soundOff ((leadInBars * 16 - 2) * sixteenthTicks)
    for _, hit in ipairs (hitPositions ()) do
        local tick = hit.sixteenth * sixteenthTicks
        add (tick, string.char (0x99, hit.note, 100))
        add (tick + noteTicks, string.char (0x89, hit.note, 0))
        soundOff (tick + soundOffTicks)
    end
    table.sort (events, function (a, b) if a.tick ~= b.tick then return a.tick < b.tick end return a.order < b.order end)

    local track, now = {}, 0
    for _, e in ipairs (events) do
        track[#track + 1] = variableLength (e.tick - now) .. e.bytes
        now = e.tick
    end
    track[#track + 1] = variableLength (totalBars * 4 * ticksPerBeat - now) .. string.char (0xff, 0x2f, 0x00)
    local body = table.concat (track)
    return "MThd" .. string.pack (">I4I2I2I2", 6, 0, 1, ticksPerBeat) .. "MTrk" .. string.pack (">I4", #body) .. body
end

--============================================================================== the session
local function pluginInfo (format, pluginName)
    local wanted = format == "vst3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
    for p in ARDOUR.LuaAPI.list_plugins ():iter () do
        if p.name == (pluginName or "Tarnwick") and p.type == wanted then return p end
    end
end

local function listPlugins (scratchDir)
    -- Ardour lists plug-ins only with a session loaded.
    startEngine ()
    if not create_session (scratchDir, "scratch", sampleRate) then fail ("cannot create a session in " .. scratchDir) end
    for _, format in ipairs ({ "vst3", "lv2" }) do
        print (format .. (pluginInfo (format) and " found" or " missing"))
    end
    close_session ()
end

-- Another plug-in name (Ardour's own synth, say) or no plug-in at all ("none") makes the same
-- session for comparison: the soak test's control. A latency (samples) is set as the plug-in's
-- user latency, which Ardour then compensates as if the plug-in reported it.
local function make (dir, name, format, pluginName, latency)
    startEngine ()
    if not create_session (dir, name, sampleRate) then fail ("cannot create a session in " .. dir) end

    -- Ardour 7.3's Lua crashes on a MIDI track made without an instrument: "none" removes the
    -- synth it was made with.
    local info = format == "none" and pluginInfo ("lv2", "ACE Reasonable Synth") or pluginInfo (format, pluginName)
    if not info then fail ("Ardour does not find the " .. format .. " plug-in " .. (pluginName or "Tarnwick")) end

    local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
                                           true, info, nil, nil, 1, format, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
    local track
    for t in tracks:iter () do track = t end
    if not track or track:nth_plugin (0):isnil () then fail ("no track playing the " .. format .. " plug-in") end
    -- The LV2 build has an event output as well, which puts the track's outputs off Ardour's
    -- auto-connection: connect both audio outputs to the master bus by hand.
    local master = Session:master_out ():input ()
    for i = 0, 1 do
        local port = track:output ():audio (i)
        port:disconnect_all ()
        port:connect (master:audio (i):name ())
    end
    if format == "none" and track:remove_processor (track:nth_plugin (0), nil, true) ~= 0 then fail ("cannot remove the synth") end

    -- A range Ardour writes itself; it becomes the session range below.
    local length = Temporal.timepos_t ((totalBars * 16 + 8) * samplesPerSixteenth)
    Session:locations ():add_range (Temporal.timepos_t (0), length)
    Session:save_state ("")
    close_session ()

    -- The MIDI file goes where Ardour keeps a session's MIDI: interchange/<folder>/midifiles.
    local folder = dir:match ("([^/]+)/*$")
    writeFile (dir .. "/interchange/" .. folder .. "/midifiles/pattern.mid", patternMidiFile ())

    local state = readFile (dir .. "/" .. name .. ".ardour")
    local sourceId, regionId = "990001", "990002"
    local regionTicks = totalBars * 4 * ticksPerBeat
    local source = '<Source name="pattern.mid" take-id="" type="midi" flags="" id="' .. sourceId .. '" natural-position="b0" origin=""/>'
    local region = '<Region name="pattern" muted="0" opaque="1" locked="0" video-locked="0" automatic="0" whole-file="0" import="0"'
                   .. ' external="0" sync-marked="0" left-of-split="0" right-of-split="0" hidden="0" position-locked="0"'
                   .. ' valid-transients="0" start="b0" length="b' .. regionTicks .. '@b0" position="b0" sync-position="b0"'
                   .. ' ancestral-start="b0" ancestral-length="b0@b0" stretch="1" shift="1" layering-index="0" tags=""'
                   .. ' contents="0" id="' .. regionId .. '" type="midi" first-edit="nothing" source-0="' .. sourceId
                   .. '" master-source-0="' .. sourceId .. '"/>'
    local replaced
    state, replaced = state:gsub ("<Sources/>", "<Sources>" .. source .. "</Sources>", 1)
    if replaced ~= 1 then fail ("unexpected session file: no empty <Sources/>") end
    state, replaced = state:gsub ('(<Playlist [^>]-type="midi"[^>]-)/>', "%1>" .. region .. "</Playlist>", 1)
    if replaced ~= 1 then fail ("unexpected session file: no empty MIDI playlist") end
    state, replaced = state:gsub ('(<Location [^>]-)flags="IsRangeMarker"', '%1flags="IsSessionRange"', 1)
    if replaced ~= 1 then fail ("unexpected session file: no range to make the session range") end
    if latency then
        state, replaced = state:gsub ('(<Processor [^>]-)user%-latency="0" use%-user%-latency="0" type="' .. format .. '"',
                                      '%1user-latency="' .. math.tointeger (latency) .. '" use-user-latency="1" type="' .. format .. '"', 1)
        if replaced ~= 1 then fail ("unexpected session file: no plug-in to give a latency") end
    end
    writeFile (dir .. "/" .. name .. ".ardour", state)
    local plays = format == "none" and "no plug-in" or ("the " .. format .. " plug-in " .. (pluginName or "Tarnwick"))
    print ("session " .. dir .. " plays " .. plays .. ": " .. leadInBars .. " bars of lead-in, " .. #hitPositions () .. " timed hits")
end

--============================================================================== parameters
local function withPlugin (dir, name, fn)
    startEngine ()
    if not load_session (dir, name) then fail ("cannot load " .. dir) end
    local found
    for r in Session:get_routes ():iter () do
        local proc = r:nth_plugin (0)
        if not proc:isnil () and proc:to_insert ():plugin (0):name () == "Tarnwick" then found = proc end
    end
    if not found then fail ("the reopened session has lost its plug-in") end
    local result = fn (found)
    close_session ()
    return result
end

local function parameterIndex (proc, parameterName)
    local plugin = proc:to_insert ():plugin (0)
    for i = 0, plugin:parameter_count () - 1 do
        if plugin:parameter_label (i) == parameterName then return i end
    end
    fail ("the plug-in shows no parameter " .. parameterName)
end

local function setParameter (dir, name, parameterName, value)
    withPlugin (dir, name, function (proc)
        ARDOUR.LuaAPI.set_processor_param (proc, parameterIndex (proc, parameterName), value)
        Session:save_state ("")
    end)
end

local function getParameter (dir, name, parameterName)
    withPlugin (dir, name, function (proc)
        print (string.format ("%.6f", ARDOUR.LuaAPI.get_processor_param (proc, parameterIndex (proc, parameterName), false)))
    end)
end

--============================================================================== the export
-- The sample data of a 32-bit float WAV: the bytes, where they start, their count; the channels.
local function wavSamples (path)
    local data = readFile (path)
    if data:sub (1, 4) ~= "RIFF" or data:sub (9, 12) ~= "WAVE" then fail (path .. " is not a WAV file") end
    local pos, channels, bits, format, samples = 13
    while pos + 8 <= #data do
        local id, size = data:sub (pos, pos + 3), string.unpack ("<I4", data, pos + 4)
        if id == "fmt " then
            format, channels = string.unpack ("<I2I2", data, pos + 8)
            bits = string.unpack ("<I2", data, pos + 22)
        elseif id == "data" then
            samples = { data = data, first = pos + 8, count = size // 4 }
        end
        pos = pos + 8 + size + (size % 2)
    end
    if not samples or bits ~= 32 or (format ~= 3 and format ~= 0xfffe) then fail (path .. " is not 32-bit float") end
    return samples, channels
end

local function readWavFloat (path)
    local samples, channels = wavSamples (path)
    local left = {}
    for i = 0, samples.count // channels - 1 do
        left[i] = string.unpack ("<f", samples.data, samples.first + 4 * i * channels)
    end
    return left, samples.count // channels
end

local function analyse (path)
    local x, n = readWavFloat (path)
    local timedStart = (leadInBars * 16 - 1) * samplesPerSixteenth
    local leadInPeak = 0.0
    for i = 0, timedStart - 1 do leadInPeak = math.max (leadInPeak, math.abs (x[i])) end
    if leadInPeak < 0.05 then fail (path .. ": the lead-in is silent") end

    -- An onset: the first non-zero sample after at least 100 exactly silent ones.
    local onsets, zeros = {}, 0
    for i = timedStart, n - 1 do
        if x[i] ~= 0.0 then
            if zeros >= 100 then onsets[#onsets + 1] = i end
            zeros = 0
        else
            zeros = zeros + 1
        end
    end
    local hits = hitPositions ()
    if #onsets ~= #hits then fail (path .. ": " .. #onsets .. " hits heard, " .. #hits .. " played") end

    local offsets = {}
    for i, hit in ipairs (hits) do offsets[i] = onsets[i] - hit.sixteenth * samplesPerSixteenth end
    local sorted = { table.unpack (offsets) }
    table.sort (sorted)
    local median = sorted[(#sorted + 1) // 2]
    local worst = 0
    for i, offset in ipairs (offsets) do
        worst = math.max (worst, math.abs (offset - median))
        if math.abs (offset - median) > 1 then
            fail (string.format ("%s: hit %d (16th %d) is %d samples off the grid (median offset %d)", path, i, hits[i].sixteenth, offset - median, median))
        end
    end
    print (string.format ("%s: %d hits, each within %d sample of its grid position (median offset %d samples)", path, #hits, worst, median))
end

-- The file headers may differ (Ardour writes the time of the export into them), the audio may not.
local function sameAudio (a, b)
    local x, y = wavSamples (a), wavSamples (b)
    if x.count ~= y.count or x.data:sub (x.first, x.first + 4 * x.count - 1) ~= y.data:sub (y.first, y.first + 4 * y.count - 1) then
        fail ("the audio of " .. a .. " and " .. b .. " differs")
    end
    print ("two exports identical")
end

--==============================================================================
local command = arg[1]
if command == "plugins" then listPlugins (arg[2])
elseif command == "make" then make (arg[2], arg[3], arg[4], arg[5], tonumber (arg[6]))
elseif command == "set-parameter" then setParameter (arg[2], arg[3], arg[4], tonumber (arg[5]))
elseif command == "get-parameter" then getParameter (arg[2], arg[3], arg[4])
elseif command == "analyse" then analyse (arg[2])
elseif command == "same-audio" then sameAudio (arg[2], arg[3])
else fail ("unknown command " .. tostring (command)) end
