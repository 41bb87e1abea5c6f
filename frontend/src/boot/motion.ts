// Animations run only while the window is on screen: a hidden window gets the
// class "motion-paused", which the stylesheet uses to pause every animation, so a
// window nobody sees costs no repaints.
export function installMotionPause(): () => void {
  const root = document.documentElement;
  const update = () => root.classList.toggle("motion-paused", document.visibilityState === "hidden");
  update();
  document.addEventListener("visibilitychange", update);
  return () => {
    document.removeEventListener("visibilitychange", update);
    root.classList.remove("motion-paused");
  };
}
