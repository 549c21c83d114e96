-- The 2D frame bench's comparison game: a 1280 x 720 window without vertical
-- sync (the game paces itself at one frame a step, as the torvex side paces
-- its offscreen frames); no sound, joystick or physics modules.
function love.conf(t)
  t.identity = "torvex_game2d_bench"
  t.window.title = "game2d frame bench"
  t.window.width = 1280
  t.window.height = 720
  t.window.vsync = 0
  t.window.msaa = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
  t.modules.video = false
end
