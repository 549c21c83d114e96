-- The 2D frame bench's cases written for the Lua framework, the same work
-- as the torvex bench game of bench/game2d_frame_bench:
--   love bench/game2d_love <bullets|sprites> <shooter.png> [warm-up frames] [measured frames]
-- At 1280 x 720 with 60 fixed steps a second and one frame drawn for each
-- step: the loop sleeps until the next step is due (to that moment, on the
-- monotonic clock), steps once and draws once; a turn that woke late steps
-- up to five times and draws once. The atlas is the sample's shooter sheet
-- (eshot 8x8 at 28,0, bat 24x20 at 36,0, ship 24x24 at 0,0), point sampled.
-- After the warm-up it prints
--   love-measure-start <case>
-- and after the measured frames
--   love-measure <case>: frames <n> wall <ms> cpu <ms> steps <n> objects <moving> renderer <name>
-- (cpu: the process's CPU over every thread, the software rasteriser's too,
-- as the kernel counts it), both flushed at once, so that a bench reading
-- the process's CPU from /proc at those lines takes the same frames; it
-- then draws 30 frames more and quits.
local ffi = require("ffi")
ffi.cdef [[
typedef struct { long tv_sec; long tv_nsec; } bench_timespec;
int clock_gettime(int clock, bench_timespec *out);
int clock_nanosleep(int clock, int flags, const bench_timespec *request, bench_timespec *remain);
]]
local now_spec = ffi.new("bench_timespec")
local function clock_ms(clock)
  ffi.C.clock_gettime(clock, now_spec)
  return tonumber(now_spec.tv_sec) * 1000 + tonumber(now_spec.tv_nsec) / 1e6
end
local CLOCK_MONOTONIC, CLOCK_PROCESS_CPUTIME_ID, TIMER_ABSTIME = 1, 2, 1
local wake_spec = ffi.new("bench_timespec")
-- Sleeps until `ms` on the monotonic clock: the framework's own sleep takes
-- whole milliseconds, so a loop that slept the step's rest with it woke
-- early and came round again several times a frame.
local function sleep_until(ms)
  local whole = math.floor(ms / 1000)
  wake_spec.tv_sec = whole
  wake_spec.tv_nsec = math.floor((ms - whole * 1000) * 1e6)
  while ffi.C.clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, wake_spec, nil) ~= 0 do end
end

local W, H, STEP = 1280, 720, 1 / 60
local case, atlas, warm, frames
local quads = {}

-- Sprites: 4096 eshots, each a linear tween of x back and forth.
local SPRITES = 4096
local sx0, sx1, sy, sdur, st = {}, {}, {}, {}, {}
local function sprites_load()
  for n = 0, SPRITES - 1 do
    local i = n + 1
    sx0[i] = (n * 13) % 1264
    sy[i] = (n * 7) % 704
    sx1[i] = (n * 29 + 640) % 1264
    sdur[i] = 1 + (n % 5) * 0.25
    st[i] = 0
  end
end
local function sprites_step(dt)
  for i = 1, SPRITES do
    local t = st[i] + dt
    if t >= 2 * sdur[i] then t = t - 2 * sdur[i] end
    st[i] = t
  end
end
local function sprites_draw()
  local img, q = atlas, quads.eshot
  for i = 1, SPRITES do
    local p = st[i] / sdur[i]
    if p > 1 then p = 2 - p end
    love.graphics.draw(img, q, sx0[i] + (sx1[i] - sx0[i]) * p, sy[i])
  end
end

-- Bullets: 200 enemies in a 20 x 10 grid, each firing a ring of 24 eshots
-- at 60 px/s every half second, turned 13 degrees a volley, into a pool of
-- 4096; a bullet leaves 64 px past the screen or after 30 s; every bullet
-- is tested against the ship's hit and graze circles every step, and the
-- ship against each enemy.
local POOL, RING, SPEED, INTERVAL, SPIN = 4096, 24, 60, 0.5, 13
local bx, by, bvx, bvy, blife, alive = {}, {}, {}, {}, {}, {}
local free, nfree = {}, 0
local ex, ey, ecount = {}, {}, 0
local ship = { x = 640, y = 660, r = 3, graze = 24 }
local volley_clock, rotation, grazes, hits, touches = 0, 0, 0, 0, 0
local function bullets_load()
  for i = 1, POOL do
    alive[i] = false
    free[POOL - i + 1] = i
  end
  nfree = POOL
  for row = 0, 9 do
    for column = 0, 19 do
      ecount = ecount + 1
      ex[ecount], ey[ecount] = 40 + column * 62, 40 + row * 40
    end
  end
end
local function fire(x, y)
  for k = 0, RING - 1 do
    if nfree == 0 then return end
    local slot = free[nfree]
    nfree = nfree - 1
    local a = math.rad(90 + rotation + k * 360 / RING)
    bx[slot], by[slot] = x, y
    bvx[slot], bvy[slot] = math.cos(a) * SPEED, math.sin(a) * SPEED
    blife[slot] = 30
    alive[slot] = true
  end
end
local function bullets_step(dt)
  volley_clock = volley_clock + dt
  if volley_clock >= INTERVAL then
    volley_clock = volley_clock - INTERVAL
    for e = 1, ecount do fire(ex[e], ey[e]) end
    rotation = (rotation + SPIN) % 360
  end
  local sxp, syp, hit2, graze2 = ship.x, ship.y, (ship.r + 3) ^ 2, (ship.graze + 3) ^ 2
  for i = 1, POOL do
    if alive[i] then
      local x, y = bx[i] + bvx[i] * dt, by[i] + bvy[i] * dt
      local life = blife[i] - dt
      if life <= 0 or x < -64 or x > W + 64 or y < -64 or y > H + 64 then
        alive[i] = false
        nfree = nfree + 1
        free[nfree] = i
      else
        bx[i], by[i], blife[i] = x, y, life
        local dx, dy = x - sxp, y - syp
        local d2 = dx * dx + dy * dy
        if d2 <= graze2 then grazes = grazes + 1 end
        if d2 <= hit2 then hits = hits + 1 end -- counted only: the ship is invincible, as in the torvex case
      end
    end
  end
  for e = 1, ecount do
    local dx, dy = ex[e] - sxp, ey[e] - syp
    if dx * dx + dy * dy <= (10 + ship.r) ^ 2 then touches = touches + 1 end
  end
end
local function bullets_draw()
  local img = atlas
  local bat, eshot = quads.bat, quads.eshot
  for e = 1, ecount do love.graphics.draw(img, bat, ex[e], ey[e], 0, 1, 1, 12, 10) end
  for i = 1, POOL do
    if alive[i] then love.graphics.draw(img, eshot, bx[i], by[i], 0, 1, 1, 4, 4) end
  end
  love.graphics.draw(img, quads.ship, ship.x, ship.y, 0, 1, 1, 12, 12)
end

local cases = {
  sprites = { load = sprites_load, step = sprites_step, draw = sprites_draw, count = function() return SPRITES end },
  bullets = { load = bullets_load, step = bullets_step, draw = bullets_draw, count = function() return POOL - nfree end },
}

local function fail(text)
  io.stderr:write("game2d_love: " .. text .. "\n")
  os.exit(2)
end

function love.run()
  local args = love.arg.parseGameArguments(arg)
  case = cases[args[1] or ""]
  if case == nil then fail("the first argument is bullets or sprites") end
  local name = args[1]
  local file = io.open(args[2] or "", "rb")
  if file == nil then fail("no atlas picture " .. tostring(args[2])) end
  local bytes = file:read("*a")
  file:close()
  warm = tonumber(args[3] or "120")
  frames = tonumber(args[4] or "300")
  love.graphics.setDefaultFilter("nearest", "nearest")
  atlas = love.graphics.newImage(love.image.newImageData(love.filesystem.newFileData(bytes, "shooter.png")))
  local aw, ah = atlas:getDimensions()
  quads.ship = love.graphics.newQuad(0, 0, 24, 24, aw, ah)
  quads.eshot = love.graphics.newQuad(28, 0, 8, 8, aw, ah)
  quads.bat = love.graphics.newQuad(36, 0, 24, 20, aw, ah)
  case.load()
  local renderer = select(4, love.graphics.getRendererInfo())
  local step_ms = STEP * 1000
  local due = clock_ms(CLOCK_MONOTONIC) + step_ms
  local drawn, steps = 0, 0
  local start_cpu, start_wall, start_steps
  return function()
    love.event.pump()
    for kind in love.event.poll() do
      if kind == "quit" then return 1 end
    end
    local now = clock_ms(CLOCK_MONOTONIC)
    if now < due then
      sleep_until(due)
      now = clock_ms(CLOCK_MONOTONIC)
    end
    local turns = 0
    while now >= due and turns < 5 do
      case.step(STEP)
      due = due + step_ms
      turns = turns + 1
    end
    if now >= due then due = now + step_ms end
    steps = steps + turns
    love.graphics.origin()
    love.graphics.clear(0x10 / 255, 0x18 / 255, 0x28 / 255, 1)
    case.draw()
    love.graphics.present()
    drawn = drawn + 1
    if drawn == warm then
      start_cpu, start_wall, start_steps = clock_ms(CLOCK_PROCESS_CPUTIME_ID), clock_ms(CLOCK_MONOTONIC), steps
      print("love-measure-start " .. name)
      io.stdout:flush()
    elseif drawn == warm + frames then
      local cpu, wall = clock_ms(CLOCK_PROCESS_CPUTIME_ID) - start_cpu, clock_ms(CLOCK_MONOTONIC) - start_wall
      print(string.format("love-measure %s: frames %d wall %.2f cpu %.2f steps %d objects %d renderer %s", name,
        frames, wall, cpu, steps - start_steps, case.count(), renderer))
      io.stdout:flush()
    elseif drawn == warm + frames + 30 then
      return 0
    end
  end
end
