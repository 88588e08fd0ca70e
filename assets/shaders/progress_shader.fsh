// Progress ring of CircleProgress: the ring picture coloured in progress_color up to `percent`
// of a full turn, clockwise from 12 o'clock; the rest of the ring faint; the centre of the
// picture (inside the ring) at center_alpha. Output is premultiplied alpha.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform sampler2D u_texture;
uniform vec3 progress_color;
uniform float percent;
uniform float center_alpha;

const float PI = 3.14159265;

void main()
{
    vec4 texel = texture2D(u_texture, v_texCoord);
    vec2 p = v_texCoord - vec2(0.5);
    float radius = length(p) * 2.0;
    // Angle from 12 o'clock, growing clockwise, in turns (0..1).
    float turn = fract(atan(p.x, -p.y) / (2.0 * PI) + 1.0);
    float onRing = step(0.72, radius);
    float filled = step(turn, percent) * onRing;
    float alpha = texel.a * mix(center_alpha, mix(0.25, 1.0, filled), onRing);
    gl_FragColor = vec4(progress_color * alpha, alpha) * v_fragmentColor.a;
}
