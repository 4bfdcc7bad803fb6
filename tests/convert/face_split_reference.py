#!/usr/bin/env python3
"""Reference face splitting, written straight from the rules in plain Python floats (IEEE doubles,
evaluated in the order written, no fused multiply-add), to check the C++ splitter bit for bit.

Input (stdin): one polygon per line: "mode n x0 y0 z0 x1 y1 z1 ...".
Output (stdout): one line per polygon: the triangles as "a b c" groups separated by " | "
(an empty line for none).
"""
import math
import sys

NAN = float("nan")


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(u, v):
    return (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])


def div(a, b):
    # IEEE division: Python raises on /0, the rules want inf or NaN.
    if b == 0.0 or b != b:
        if b != b or a != a or a == 0.0:
            return NAN
        return math.copysign(math.inf, a) * math.copysign(1.0, b)
    return a / b


def length(v):
    return math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])


def unit(v):
    n = length(v)
    return (div(v[0], n), div(v[1], n), div(v[2], n))


def sign(d):
    if d > 0.0:
        return 1
    if d < 0.0:
        return -1
    return 0


def acos(x):
    if x != x or x > 1.0 or x < -1.0:
        return NAN
    return math.acos(x)


def round_half_away(x):
    if x != x or math.isinf(x):
        return NAN
    f = math.floor(abs(x))
    r = f + 1.0 if abs(x) - f >= 0.5 else f
    return math.copysign(r, x)


def fan(n, a):
    return [(a, (a + j + 1) % n, (a + j + 2) % n) for j in range(n - 2)]


def split(P, mode):
    n = len(P)
    if n < 3:
        return []
    if n == 3 or mode == 0:
        return fan(n, 0)
    best, best_score = 0, -2.0
    G = []
    for s in range(n):
        U = [unit(sub(P[(s + j + 1) % n], P[s])) for j in range(n - 1)]
        G = [unit(cross(U[j], U[j + 1])) for j in range(n - 2)]
        score = 2.0
        for j in range(n - 3):
            d = dot(G[j], G[j + 1])
            if d < score:
                score = d
        if score > best_score:
            best_score, best = score, s
    if n <= 5 or mode == 1:
        return fan(n, best)

    kept, fewest = None, n
    for k in range(n - 2):
        zeros = 0
        total = (0.0, 0.0, 0.0)
        for m in range(n - 2):
            d = dot(G[m], G[k])
            if d == 0.0:
                zeros += 1
            sg = float(sign(d))
            total = (total[0] + sg * G[m][0], total[1] + sg * G[m][1], total[2] + sg * G[m][2])
        if zeros < fewest:
            fewest, kept = zeros, total
        if zeros == 0:
            break
    N = unit(kept)
    if N[2] > 0.0 or N[2] < 0.0:
        A = unit((N[2], 0.0, -N[0]))
    else:
        A = (0.0, 0.0, -1.0)
    B = unit(cross(N, A))
    Q = [(dot(A, p), dot(B, p), dot(N, p)) for p in P]

    W = list(range(n))
    tris = []
    for _ in range(n):
        m = len(W)
        E, F = [], []
        for c in range(m):
            a, b = Q[W[c]], Q[W[(c + 1) % m]]
            e = (b[0] - a[0], b[1] - a[1], 0.0)
            E.append(e)
            F.append(unit(e))
        t, pos, neg, spos, sneg = [], 0, 0, 0.0, 0.0
        for c in range(m):
            p = (c + m - 1) % m
            tc = -cross(F[p], F[c])[2]
            theta = acos(-dot(F[p], F[c]))
            t.append(tc)
            if tc > 0.0:
                pos += 1
                spos += theta
            elif tc < 0.0:
                neg += 1
                sneg += theta
        if pos == 0 or neg == 0:
            for j in range(m - 2):
                tris.append((W[0], W[j + 1], W[j + 2]))
            break
        two_pi, pi = 6.283185307179586, 3.141592653589793
        if round_half_away((neg * two_pi + spos - sneg) / pi) == m - 2:
            o = 1
        elif round_half_away((pos * two_pi + sneg - spos) / pi) == m - 2:
            o = -1
        else:
            o = 0
        ear = None
        for c in range(m):
            if sign(t[c]) != o:
                continue
            if m <= 3:
                ear = c
                break
            p = (c + m - 1) % m
            lc, lp = length(E[c]), length(E[p])
            ic = 1.0 / lc if lc > 0.0 else 0.0
            ip = 1.0 / lp if lp > 0.0 else 0.0
            rejected = False
            for k in range(2, m - 1):
                q = (c + k) % m
                v = sub(Q[W[q]], Q[W[c]])
                a = dot(v, F[c]) * ic
                b = dot(v, (-F[p][0], -F[p][1], -F[p][2])) * ip
                if a >= 0.0 and b >= 0.0 and a + b <= 1.0:
                    rejected = True
                    break
            if not rejected:
                ear = c
                break
        if ear is None:
            ear = 1
        tris.append((W[(ear + m - 1) % m], W[ear], W[(ear + 1) % m]))
        del W[ear]
        if len(W) < 3:
            break

    normals = [unit(cross(sub(P[T[2]], P[T[1]]), sub(P[T[1]], P[T[0]]))) for T in tris]
    clipped = 2.0
    for i in range(len(tris)):
        for j in range(i + 1, len(tris)):
            common = sum(1 for a in tris[i] for b in tris[j] if a == b)
            if common >= 2:
                d = dot(normals[i], normals[j])
                if d < clipped:
                    clipped = d
    if best_score > clipped:
        return fan(n, best)
    return tris


def main():
    for line in sys.stdin:
        f = line.split()
        if not f:
            continue
        mode, n = int(f[0]), int(f[1])
        v = [float(x) for x in f[2:2 + 3 * n]]
        P = [(v[3 * i], v[3 * i + 1], v[3 * i + 2]) for i in range(n)]
        print(" | ".join("%d %d %d" % t for t in split(P, mode)))


if __name__ == "__main__":
    main()
