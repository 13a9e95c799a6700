// The walk's kernels, included by occluder_walk.cpp once per instruction set, each
// time inside that set's namespace and, for AVX2, under its target pragma: code
// that names an instruction set's intrinsics must be compiled for it, and GCC
// will not inline such code into a function that is not. QUEMBRA_WALK_FUSED is 1
// for the AVX2 and FMA copy, 0 for the baseline. No include guard: it is meant to
// be read twice.

// Bit i set when lane i holds.
template <class Lane, int N>
QUEMBRA_INLINE unsigned lanes(const Mask<Lane, N>& m) {
#if QUEMBRA_WALK_FUSED
  if constexpr (sizeof(Lane) == sizeof(double)) {
    return static_cast<unsigned>(_mm256_movemask_pd(reinterpret_cast<__m256d>(m.v)));
  } else {
    return static_cast<unsigned>(_mm256_movemask_ps(reinterpret_cast<__m256>(m.v)));
  }
#else
  return m.bits();
#endif
}

// p x scale + shift, with one rounding where the processor fuses the two.
QUEMBRA_INLINE Float8 scaled(const Float8& p, const float& scale, const float& shift) {
#if QUEMBRA_WALK_FUSED
  return {reinterpret_cast<NativeVector<float, NODE_WIDTH>>(
      _mm256_fmadd_ps(reinterpret_cast<__m256>(p.v), _mm256_broadcast_ss(&scale), _mm256_broadcast_ss(&shift)))};
#else
  return p * Float8(scale) + Float8(shift);
#endif
}

// Moller-Trumbore on four triangles at once, term for term as ray_hits_triangle
// (nothing here is fused: the build keeps every product rounded on its own).
// The three divisions are put off until a division-free screen, looser than the
// test by a margin far above its rounding, lets some triangle through: most
// packets a ray reaches it misses.
QUEMBRA_INLINE bool packet_hit(const Packet& p, const Ray& r) {
  const Double4 ax = Double4::load(p.a[0]), ay = Double4::load(p.a[1]), az = Double4::load(p.a[2]);
  const Double4 e1x = Double4::load(p.b[0]) - ax, e1y = Double4::load(p.b[1]) - ay, e1z = Double4::load(p.b[2]) - az;
  const Double4 e2x = Double4::load(p.c[0]) - ax, e2y = Double4::load(p.c[1]) - ay, e2z = Double4::load(p.c[2]) - az;
  const Double4 px = r.d[1] * e2z - r.d[2] * e2y;
  const Double4 py = r.d[2] * e2x - r.d[0] * e2z;
  const Double4 pz = r.d[0] * e2y - r.d[1] * e2x;
  const Double4 det = e1x * px + e1y * py + e1z * pz;
  const Double4 sx = r.o[0] - ax, sy = r.o[1] - ay, sz = r.o[2] - az;
  const Double4 u_det = sx * px + sy * py + sz * pz;
  const Double4 qx = sy * e1z - sz * e1y;
  const Double4 qy = sz * e1x - sx * e1z;
  const Double4 qz = sx * e1y - sy * e1x;
  const Double4 v_det = r.d[0] * qx + r.d[1] * qy + r.d[2] * qz;
  const Double4 t_det = e2x * qx + e2y * qy + e2z * qz;

  // The screen: u, v, u + v and t times |det|, against twice the tolerances.
  const Mask4 negative = det < 0.0;
  const Double4 magnitude = select(negative, -det, det);
  const Double4 u_s = select(negative, -u_det, u_det);
  const Double4 v_s = select(negative, -v_det, v_det);
  const Double4 t_s = select(negative, -t_det, t_det);
  const Double4 slack = magnitude * (2.0 * BARYCENTRIC_TOLERANCE);
  const Mask4 maybe = (u_s >= -slack) & (v_s >= -slack) & (u_s + v_s <= magnitude + slack) & (t_s > 0.0) &
                      (t_s <= r.max_t * magnitude * (1.0 + 1e-12));
  if (lanes(maybe) == 0) return false;

  // crosses_plane, term for term.
  const Double4 n1 = e1x * e1x + e1y * e1y + e1z * e1z;
  const Double4 n2 = e2x * e2x + e2y * e2y + e2z * e2z;
  const Mask4 crosses = det * det > PARALLEL_DET_EPSILON_SQUARED * (n1 * n2 * r.dd);
  // A lane well inside every bound hits whatever the divisions round to: a
  // quotient keeps its operands' sign, and these margins lie far above the few
  // roundings between them and the test's. Most packets a ray opens it hits so.
  const Mask4 sure = crosses & (magnitude < inf) & (u_s >= 0.0) & (v_s >= 0.0) &
                     (u_s + v_s <= magnitude * (1.0 + 0.5 * BARYCENTRIC_TOLERANCE)) &
                     (t_s > magnitude * (2.0 * SELF_HIT_EPSILON)) & (t_s < r.max_t * magnitude * (1.0 - 1e-12));
  if (lanes(sure) != 0) return true;
  const Double4 u = u_det / det;
  const Double4 v = v_det / det;
  const Double4 t = t_det / det;
  const Mask4 ok = crosses & (u >= -BARYCENTRIC_TOLERANCE) & (v >= -BARYCENTRIC_TOLERANCE) &
                   (u + v <= 1.0 + BARYCENTRIC_TOLERANCE) & (t > SELF_HIT_EPSILON) & (t < r.max_t);
  return lanes(ok) != 0;
}

// The first packet of the leaf that the ray hits, or -1.
QUEMBRA_INLINE std::int32_t leaf_hit(const OccluderTraversal& tr, std::int32_t ref, const Ray& r) {
  const Leaf leaf = leaf_of(ref);
  for (int k = 0; k < leaf.count; ++k) {
    if (packet_hit(tr.packets[static_cast<std::size_t>(leaf.first + k)], r)) return leaf.first + k;
  }
  return -1;
}

// The slab test in single precision: per axis a box's near plane and far plane,
// each scaled and shifted into a bound on the ray parameter that the ray's set-up
// made conservative (see set_origin), so the test needs no slack of its own. The
// direction's signs say which plane is the near one, so the distances need no
// min or max. A parallel axis asks whether the origin lies
// between the planes. An unused lane's inverted box never passes: a parallel axis
// finds the origin outside it, and any other gives a near bound of +inf or a far
// one of -inf.
QUEMBRA_INLINE unsigned boxes_hit(const WideNode& n, const Ray& r) {
  Float8 near = 0.0f;
  Float8 far = inf_f;
  Mask8 inside = Mask8::all();
  for (int axis = 0; axis < 3; ++axis) {
    if (r.parallel[axis]) {
      const Float8 o = r.o_f[axis];
      inside &= (Float8::load(n.lo[axis]) <= o) & (o <= Float8::load(n.hi[axis]));
    } else {
      near = max(near, scaled(Float8::load(plane(n, r.near_at[axis])), r.scale[axis], r.near_shift[axis]));
      far = min(far, scaled(Float8::load(plane(n, r.far_at[axis])), r.scale[axis], r.far_shift[axis]));
    }
  }
  return lanes(inside & (near <= far) & (near < r.max_t_f));
}

// The same test in double precision on the stored boxes, for the rare ray whose
// inverse direction or origin, or the slab distances they give, a float cannot hold.
// It orders each slab's planes itself, so an unused lane's inverted box would pass:
// the child count masks it.
QUEMBRA_INLINE unsigned boxes_hit_exact(const WideNode& n, const Ray& r) {
  unsigned hit = 0;
  for (int half = 0; half < NODE_WIDTH; half += WIDTH) {
    Double4 entry = 0.0;
    Double4 exit = inf;
    Mask4 inside = Mask4::all();
    for (int axis = 0; axis < 3; ++axis) {
      const Double4 lo = widened(n.lo[axis] + half), hi = widened(n.hi[axis] + half);
      if (r.parallel[axis]) {
        inside &= (lo <= Double4(r.o_local[axis])) & (Double4(r.o_local[axis]) <= hi);
      } else {
        const Double4 t0 = (lo - r.o_local[axis]) * r.inv[axis];
        const Double4 t1 = (hi - r.o_local[axis]) * r.inv[axis];
        entry = max(entry, min(t0, t1));
        exit = min(exit, max(t0, t1));
      }
    }
    hit |= lanes(inside & (entry <= exit) & (entry < r.max_t)) << half;
  }
  return hit & ((1u << n.child_count) - 1u);
}

// Opens the current node or leaf and moves on to the next: the last child that
// passed, else the top of the stack. The walk is bound by memory latency, so
// every child is fetched as it is pushed, and the next as it is chosen.
template <bool Exact>
QUEMBRA_INLINE Step step(const OccluderTraversal& tr, Walk& w) {
  if (w.current < 0) {
    if (const std::int32_t p = leaf_hit(tr, w.current, w.r); p >= 0) {
      w.current = p;  // the packet it stopped at
      return Step::hit;
    }
  } else {
    const WideNode& n = tr.nodes[static_cast<std::size_t>(w.current)];
    const unsigned hit = Exact ? boxes_hit_exact(n, w.r) : boxes_hit(n, w.r);
    if (hit != 0) {
      w.current = descend(tr, n, hit, w.stack, w.top);
      prefetch(tr, w.current);  // the other rays' steps come before its own
      return Step::more;
    }
  }
  if (w.top == 0) return Step::miss;
  w.current = w.stack[--w.top];
  return Step::more;
}

QUEMBRA_INLINE Step step(const OccluderTraversal& tr, Walk& w) {
  return w.exact ? step<true>(tr, w) : step<false>(tr, w);
}

// One ray's walk to its first hit; the packet it stopped at, or -1. The stack and
// its top are its own locals, so they stay in registers rather than in memory
// that every push and pop would wait on.
template <bool Exact>
QUEMBRA_INLINE std::int32_t walk_to_hit(const OccluderTraversal& tr, const Ray& r, bool fetch) {
  std::int32_t stack[STACK_DEPTH];
  int top = 0;
  std::int32_t current = 0;
  for (;;) {
    if (current < 0) {
      const std::int32_t hit = leaf_hit(tr, current, r);
      if (hit >= 0) return hit;
    } else {
      const WideNode& n = tr.nodes[static_cast<std::size_t>(current)];
      const unsigned hit = Exact ? boxes_hit_exact(n, r) : boxes_hit(n, r);
      if (hit != 0) {
        current = descend(tr, n, hit, stack, top, fetch);
        continue;
      }
    }
    if (top == 0) return -1;
    current = stack[--top];
  }
}

// Whether one of the packets the latest rays of a shared direction stopped at
// stops this one too; all are tried while the previous try found one, else the
// latest alone: rays that scatter would pay for the others and rarely stop there.
QUEMBRA_INLINE bool recent_hit(const OccluderTraversal& tr, const Ray& r, RecentHits& recent) {
  for (int k = 0; k < recent.tries && recent.packet[k] >= 0; ++k) {
    if (packet_hit(tr.packets[static_cast<std::size_t>(recent.packet[k])], r)) {
      recent.to_front(k, recent.packet[k]);
      recent.tries = RecentHits::SIZE;
      return true;
    }
  }
  recent.tries = 1;
  return false;
}

// One ray of a shared direction, to its first hit, trying the recent packets first.
template <bool Exact>
QUEMBRA_INLINE bool walk_oriented(const OccluderTraversal& tr, const Ray& r, RecentHits& recent) {
  if (recent_hit(tr, r, recent)) return true;
  // The previous ray, along a neighbouring line, has just brought its boxes in.
  const std::int32_t hit = walk_to_hit<Exact>(tr, r, false);
  if (hit < 0) return false;
  recent.to_front(RecentHits::SIZE - 1, hit);
  return true;
}

bool walk_one(const OccluderTraversal& tr, const Point3& o, const Point3& d, double max_t) {
  if (tr.nodes.empty()) return false;
  Walk w;
  start(tr, w, o, d, max_t);
  return (w.exact ? walk_to_hit<true>(tr, w.r, true) : walk_to_hit<false>(tr, w.r, true)) >= 0;
}

// Rays walked side by side, a step of each in turn, so one ray's fetches arrive
// while the others compute. take(w, ray) starts lane w on the next ray, false
// when none is left; done(ray, w, step) takes a finished ray's answer.
template <class Take, class Done>
QUEMBRA_INLINE void walk_side_by_side(const OccluderTraversal& tr, Walk* walks, Take take, Done done) {
  std::size_t ray_of[LANES];
  std::size_t active = 0;
  while (active < LANES && take(walks[active], ray_of[active])) ++active;
  while (active > 0) {
    for (std::size_t k = 0; k < active;) {
      const Step s = step(tr, walks[k]);
      if (s == Step::more) {
        ++k;
        continue;
      }
      done(ray_of[k], walks[k], s);
      if (take(walks[k], ray_of[k])) {
        ++k;
      } else {  // the last lane moves into this one
        --active;
        if (k != active) {
          walks[k] = walks[active];
          ray_of[k] = ray_of[active];
        }
      }
    }
  }
}

// Rays of one direction in spatial order. Rays that come in such an order (a
// grid's samples) are walked one after another: each finds the boxes the last
// brought in, and often stops at the packet it stopped at. Scattered rays, sorted
// here, are walked side by side.
void walk_parallel(const OccluderTraversal& tr, std::span<const Point3> origins, const Point3& d, double max_t,
                   std::uint8_t* hits) {
  const std::size_t n = origins.size();
  if (tr.nodes.empty()) {
    std::fill(hits, hits + n, std::uint8_t{0});
    return;
  }
  // The direction's share of the set-up, once.
  Walk walks[LANES];
  const bool direction_exact = !set_direction(walks[0].r, d, max_t);
  for (std::size_t k = 1; k < LANES; ++k) walks[k].r = walks[0].r;
  std::vector<std::uint64_t> keys, scratch;
  RecentHits recent;
  for (std::size_t begin = 0; begin < n; begin += CHUNK) {
    const std::span<const Point3> chunk = origins.subspan(begin, std::min(CHUNK, n - begin));
    if (!order_chunk(chunk, d, keys, scratch)) {
      Ray& r = walks[0].r;
      for (std::size_t i = begin; i < begin + chunk.size(); ++i) {
        const bool exact = !set_origin(tr, r, origins[i]) || direction_exact;
        hits[i] = exact ? walk_oriented<true>(tr, r, recent) : walk_oriented<false>(tr, r, recent);
      }
      continue;
    }
    std::size_t next = 0;
    // Starts lane w on the next ray that the recent packets do not answer;
    // false when the chunk has none left.
    const auto take = [&](Walk& w, std::size_t& ray) {
      while (next < keys.size()) {
        // Sorted order reads the origins out of order; each is fetched a few rays ahead.
        constexpr std::size_t AHEAD = 8;
        if (next + AHEAD < keys.size()) {
          const std::size_t ahead = begin + (keys[next + AHEAD] & POSITION_MASK);
          __builtin_prefetch(&origins[ahead]);
          __builtin_prefetch(hits + ahead, 1);
        }
        const std::size_t i = begin + (keys[next++] & POSITION_MASK);
        w.exact = !set_origin(tr, w.r, origins[i]) || direction_exact;
        if (recent_hit(tr, w.r, recent)) {
          hits[i] = 1;
          continue;
        }
        w.top = 0;
        w.current = 0;
        ray = i;
        return true;
      }
      return false;
    };
    walk_side_by_side(tr, walks, take, [&](std::size_t ray, const Walk& w, Step s) {
      hits[ray] = s == Step::hit;
      if (s == Step::hit) recent.to_front(RecentHits::SIZE - 1, w.current);
    });
  }
}

void walk_many(const OccluderTraversal& tr, std::span<const Point3> origins, std::span<const Point3> directions,
               const double* max_t, std::size_t max_t_stride, std::uint8_t* hits) {
  const std::size_t n = origins.size();
  if (tr.nodes.empty()) {
    std::fill(hits, hits + n, std::uint8_t{0});
    return;
  }
  Walk walks[LANES];
  std::size_t next = 0;
  const auto take = [&](Walk& w, std::size_t& ray) {
    if (next == n) return false;
    start(tr, w, origins[next], directions[next], max_t[next * max_t_stride]);
    ray = next++;
    return true;
  };
  walk_side_by_side(tr, walks, take, [&](std::size_t ray, const Walk&, Step s) { hits[ray] = s == Step::hit; });
}

constexpr WalkKernels kernels = {walk_one, walk_parallel, walk_many};
